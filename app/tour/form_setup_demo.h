#pragma once

#include <QWidget>

#include <memory>

// The window tour's "form1:rtl": a base window with labels, edits, a grid over the plants and
// picture buttons, set up under a right-to-left dictionary at a display factor of 0.8. The
// interface settings are those of before once it is made.
std::unique_ptr<QWidget> Make_Form_Setup_Demo();

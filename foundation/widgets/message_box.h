#pragma once

// Operator messages of a desktop instance as message boxes.
void Install_Widget_Message_Box();

#pragma once

// Installs the daily balance job of the scheduler: 99971 recalculates every customer.
void Install_Balance_Jobs();

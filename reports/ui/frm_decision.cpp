#include "reports/ui/frm_decision.h"

void Show_Decision_Window(const TDRXQVQuery&) {}

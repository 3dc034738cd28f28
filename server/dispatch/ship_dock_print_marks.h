#pragma once

// The durable print marks of delivery tickets (ZU_SHD_PRINT_PENDING): a ticket's mark is written
// in the transaction of its rows and removed once the printer accepted its original and copies,
// so that a print that failed or that a crash cut off is done at a later run.

#include <QString>

#include <vector>

// Failed prints after which a ticket is reported and waits for a person.
inline constexpr int Print_Tries = 3;

struct TPrint_Mark {
    int Plant = 0;
    int Number = 0;
    QString Printer_Key;  // the batch terminal's; empty: the default key
    int Tries = 0;
    bool Original_Done = false;
    QString Job_Name;  // the run sent last under this name and not yet known accepted; empty: none
};

// Joins the open transaction (the ticket's); replaces a mark of that number.
void Add_Print_Mark(int plant, int number, const QString& printer_key);
// The marks with fewer than Print_Tries failed prints, oldest first.
std::vector<TPrint_Mark> Print_Marks_To_Try();
// The rest commit at once, each in a statement of its own.
// The job name of the run about to go to the printer.
void Set_Print_In_Flight(const TPrint_Mark& mark, const QString& job_name);
// The original accepted (its job name goes with it).
void Set_Original_Printed(const TPrint_Mark& mark);
void Remove_Print_Mark(const TPrint_Mark& mark);
// One more failed print with the printer it was for and why; returns the failed prints now.
int Count_Failed_Print(const TPrint_Mark& mark, const QString& printer, const QString& reason);

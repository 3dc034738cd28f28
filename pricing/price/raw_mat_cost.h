#pragma once

#include "foundation/util/date_time.h"
#include "foundation/util/owned_list.h"

// One entry of a price run's raw-material cost cache; Rm_cost -1: the book has no source.
class Tcost_rec : public TList_Object {
public:
    int Plant_code = 0;
    TDateTime Rec_Date = 0;
    double Rm_code = 0;
    double Rm_cost = 0;
};
using TRaw_Cost_Cache = TOwned_String_List<Tcost_rec>;

// The unit cost of a raw material batched at a plant under a batch book on a day: 0 with the
// cost, or 999 with 0 when the book has no source for the material. Looked up once per
// material, book, plant and day of the run (the cache).
int Get_Raw_Mat_Unit_Cost(int raw_material, int batch_book, int plant, TDateTime date, double& unit_cost,
                          TRaw_Cost_Cache& cache);

#pragma once

#include "foundation/util/date_time.h"

#include <QString>

// Distances of a site destination from a plant. Result: 1 = the site does not exist
// (outputs -1, -1, 0, -1); -2 = the plant's distance row was used; -1 = the row for all plants
// (plant 0) was used; 0 = only defaults.
int Get_Site_Distance(int plant, int walkin_branch, int customer, int site, int destination, int& cust_distance,
                      int& carrier_distance, int& actual_distance, int& trip_minutes);

// Trip and return minutes of a site destination at a moment. Result: 0 or more = found (the time
// frame, or 0 when a distance row or a default filled a value); -1 = nothing found (outputs 0).
int Get_Trip_Times(int plant, int walkin_branch, int customer, int site, int destination, TDateTime moment,
                   int& trip_minutes, int& return_minutes);

// Adds one measured sample to the trip statistics; false when nothing was stored.
bool Record_Trip_Time(int plant, int walkin_branch, int customer, int site, int destination, int time_frame,
                      int minutes);
bool Record_Return_Time(int plant, int walkin_branch, int customer, int site, int destination, int time_frame,
                        int minutes);

// Adds "@<plant>#" for every plant with a distance row of the site, or sets "*" when a row
// serves all plants. False (text unchanged) when the text is "*" or no plant has a row.
bool Get_Site_Plants(int customer, int walkin_branch, int site, QString& plants);

// The time frame of a plant at a moment from the additions module (created on first use):
// -1 = not available or the plant has no period definition, 0 = outside every frame, else
// the frame's code + 1.
int get_time_frame_for_plant(int plant, TDateTime moment);

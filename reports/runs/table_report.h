#pragma once

// The detail part of a table-definition report.

#include <QVariantList>

#include <memory>

class TDRXQVQuery;

// KINDID below 0: the totals of definition -KINDID with the same parameters first (their errors
// reach the caller). DETAILS_DEF_TABLE_ID above 0: the detail query built, logged and opened in
// Detail (left empty when it cannot be built).
void build_more(int Kind_Id, int Details_Id, QVariantList& Params, std::unique_ptr<TDRXQVQuery>& Detail);

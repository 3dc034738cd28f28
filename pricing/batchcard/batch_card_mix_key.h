#pragma once

// The key columns of a card's mix in the statements of the batch card.

#include "batch_card.h"

#include "foundation/db/query.h"

#include <QString>

namespace batch_card_detail {

using namespace Qt::StringLiterals;

// The key of a mix version in a batch book (ZU_BBK_MIX_TICKETS: prefix "BBM_", ZU_BBK_MIX_COMP: "BBC_").
inline QString Mix_Key(const QString& prefix)
{
    return prefix + u"BOOK_NO = :BOOK and "_s + prefix + u"CUST_CODE = :CUST and "_s + prefix +
           u"SITE_NUMBER = :SITE and "_s + prefix + u"ITEM_CODE = :ITEM and "_s + prefix + u"PLANT = :PLANT and "_s +
           prefix + u"BATCH_UNIT = :BATCH_UNIT"_s;
}

inline void Bind_Mix_Key(TDRXQVQuery& q, const TBatch_card& card, const QString& item_code)
{
    q.ParamByName(u"BOOK"_s).SetAsInteger(card.Batch_book);
    q.ParamByName(u"CUST"_s).SetAsInteger(card.Cust_code);
    q.ParamByName(u"SITE"_s).SetAsInteger(card.Job_site_code);
    q.ParamByName(u"ITEM"_s).SetAsString(item_code);
    q.ParamByName(u"PLANT"_s).SetAsInteger(card.Mix_Plant);
    q.ParamByName(u"BATCH_UNIT"_s).SetAsInteger(card.Mix_Batch_Unit);
}

}  // namespace batch_card_detail

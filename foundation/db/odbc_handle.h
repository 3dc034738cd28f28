#pragma once

// The ODBC handle behind a Qt SQL handle variant. Qt 6 names its type by what SQLHANDLE stands
// for ("void*"); older drivers name it "SQLHANDLE".

#include <QVariant>

#include <sql.h>

inline SQLHANDLE Odbc_Handle_Of(const QVariant& handle)
{
    if (!handle.isValid()) return nullptr;
    if (qstrcmp(handle.typeName(), "SQLHANDLE") != 0 && qstrcmp(handle.typeName(), "void*") != 0) return nullptr;
    return *static_cast<SQLHANDLE const*>(handle.constData());
}

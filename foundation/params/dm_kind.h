#pragma once

#include "foundation/db/query.h"

#include <QObject>

// The kind data module: one ZUKIND row and the ZUKNFLDDEF rows of that kind.
class Tdm_Kind : public QObject {
    Q_OBJECT
public:
    explicit Tdm_Kind(QObject* owner = nullptr);
    ~Tdm_Kind() override;

    TDRXQVQuery QryKind;   // the kind's ZUKIND row
    TDRXQVQuery QryKnFld;  // its fields in GRIDP, FIELDID order

    // Reopens both queries on the kind.
    void ExecQryKind(int kind_id);
    // Reopens the ZUKIND row alone.
    void ExecQryKindNoDATA(int kind_id);
    // Closes and reopens each query that has SQL.
    void RefreshQryKind();
};

// The process-wide kind module; not owned here (the main window or a test owns it).
extern Tdm_Kind* dm_Kind;

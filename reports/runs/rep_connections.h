#pragma once

// The process-wide registry of named report data connections: a run binds each of
// "RPQueryConnection1".."3" to one of the caller's open queries, and the report's data views
// find their rows under these names. Reached from the caller's thread only.

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <vector>

class TDRXQVQuery;

inline const QString Rep_Connection_Prefix = QStringLiteral("RPQueryConnection");

// "RPQueryConnection" + n
QString Rep_Connection_Name(int n);

// Registers a connection under the name (names compare without regard to case), bound to the
// query; raises EDrxError when the name is taken. Returns its serial number.
qint64 Create_Rep_Connection(const QString& name, TDRXQVQuery* query);
// Frees the connection of that serial number; nothing when it is gone already.
void Free_Rep_Connection(qint64 serial);
// The registered names, in the order they were created.
QStringList Rep_Connection_Names();
// The bound queries under their connection names (a freed query is left out).
QHash<QString, TDRXQVQuery*> Rep_Connection_Queries();
// The query bound under the name; nullptr when none.
TDRXQVQuery* Rep_Connection_Query(const QString& name);

// The connections of one run: made by Bind, freed when the scope ends, whatever happens.
class TRep_Connection_Scope {
public:
    TRep_Connection_Scope() = default;
    ~TRep_Connection_Scope() { Free(); }
    TRep_Connection_Scope(const TRep_Connection_Scope&) = delete;
    TRep_Connection_Scope& operator=(const TRep_Connection_Scope&) = delete;

    // Raises as Create_Rep_Connection; the ones made before stay in the scope.
    void Bind(const QString& name, TDRXQVQuery* query);
    void Free();

private:
    std::vector<qint64> made_;
};

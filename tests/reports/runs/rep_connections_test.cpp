/*
 * Exercises the registry that ties a connection name to a query. Creating a connection yields a
 * serial, by which it can be freed again; a scope object frees what was bound through it. The
 * registry is shared by the whole process, so a test must not leave names behind.
 */
#include "reports/runs/rep_connections.h"
#include "reports/runs/report_runs.h"

#include "foundation/db/query.h"
#include "foundation/util/drx_error.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

class RepConnections : public ::testing::Test {
protected:
    // Names other than the three report connections survive this call, so a test that creates them
    // frees them by serial.
    ~RepConnections() override { Free_Rep_Connections(); }
};

TEST_F(RepConnections, ANameTakenRaisesWithoutRegardToCase)
{
    TDRXQVQuery a, b;
    Create_Rep_Connection(u"RPQueryConnection1"_s, &a);
    EXPECT_THROW(Create_Rep_Connection(u"rpqueryconnection1"_s, &b), EDrxError);
    EXPECT_EQ(Rep_Connection_Query(u"RPQueryConnection1"_s), &a);
}

TEST_F(RepConnections, FreeRepConnectionsFreesOnlyTheThreeNames)
{
    TDRXQVQuery q;
    std::vector<qint64> serials;
    for (const QString& name : {u"RPQueryConnection3"_s, u"Other"_s, u"RPQueryConnection1"_s, u"RPQueryConnection4"_s})
        serials.push_back(Create_Rep_Connection(name, &q));
    Free_Rep_Connections();
    // The two names left keep the order in which they were created.
    EXPECT_EQ(Rep_Connection_Names(), QStringList({u"Other"_s, u"RPQueryConnection4"_s}));
    for (const qint64 serial : serials) Free_Rep_Connection(serial);
    EXPECT_TRUE(Rep_Connection_Names().isEmpty());
}

TEST_F(RepConnections, AScopeFreesWhatItMadeAndLeavesTheRest)
{
    TDRXQVQuery q;
    const qint64 other = Create_Rep_Connection(u"RPQueryConnection2"_s, &q);
    {
        TRep_Connection_Scope scope;
        scope.Bind(u"RPQueryConnection1"_s, &q);
        // The name belongs to the connection made before the scope, so the failed Bind must not
        // make the scope free it.
        EXPECT_THROW(scope.Bind(u"RPQueryConnection2"_s, &q), EDrxError);
        EXPECT_EQ(Rep_Connection_Names(), QStringList({u"RPQueryConnection2"_s, u"RPQueryConnection1"_s}));
    }
    EXPECT_EQ(Rep_Connection_Names(), QStringList({u"RPQueryConnection2"_s}));
    Free_Rep_Connection(other);
    EXPECT_TRUE(Rep_Connection_Names().isEmpty());
}

TEST_F(RepConnections, AFreedQueryLeavesItsConnectionUnbound)
{
    auto q = std::make_unique<TDRXQVQuery>();
    Create_Rep_Connection(u"RPQueryConnection1"_s, q.get());
    EXPECT_EQ(Rep_Connection_Queries().size(), 1);
    // The query dies before its connection, which must then not be listed with a dangling pointer.
    q.reset();
    EXPECT_TRUE(Rep_Connection_Queries().isEmpty());
}

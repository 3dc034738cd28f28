/*
 * Keeps and looks up travel distances and trip times between plants and customer sites or their
 * destinations. Lookups go from the most specific source to the most general: a row for the plant,
 * then broader rows, then the defaults on the destination or site. A site or destination can name
 * a mirror site, whose rows then stand in for its own, so most functions first settle which key to
 * use and only then read or write. Recorded samples build running averages per plant and time
 * frame in ZU_SITE_DIST_TIME, and the trip time lookup reads those averages back before anything
 * else.
 */
#include "site_trips.h"

#include "foundation/db/query.h"
#include "pricing/contracts/dm_additions.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// The place part of the key shared by ZU_SITE_DISTANCE and ZU_SITE_DIST_TIME; plant, and for the
// latter time frame, are bound separately. Destination 0 stands for the site as a whole.
struct TKey {
    int branch;
    int customer;
    int site;
    int dest;
};

// Mirror sites are stored under branch 0 and customer 0, so the site number alone identifies one.
// Sites that share a mirror therefore share its distance and time rows.
TKey Mirror_Key(int mirror)
{
    return {0, 0, mirror, 0};
}

// Fills only the three site parameters, so the SQL text must already be set and must use the names
// BR, CU and SI.
void Bind_Site(TDRXQVQuery& q, int branch, int customer, int site)
{
    q.ParamByName(QStringLiteral("BR")).SetAsInteger(branch);
    q.ParamByName(QStringLiteral("CU")).SetAsInteger(customer);
    q.ParamByName(QStringLiteral("SI")).SetAsInteger(site);
}

// Opens the site row; false when there is none.
bool Open_Site(TDRXQVQuery& q, int branch, int customer, int site)
{
    q.SQL.SetText(QStringLiteral("select SITE_MIRROR, SITE_DEFAULT_DIST_CUST, SITE_DEFAULT_DIST_CARR, "
                                 "SITE_DEFAULT_TRIP_TIME from ZU_SITES where SITE_ACC_BRANCH = :BR and "
                                 "SITE_ACCOUNT_NO = :CU and SITE_NUMBER = :SI"));
    Bind_Site(q, branch, customer, site);
    q.Open();
    return !q.IsEmpty();
}

// Leaves q on the destination row for the caller to read; the fields must be taken before q is
// given another statement.
bool Open_Destination(TDRXQVQuery& q, int branch, int customer, int site, int dest)
{
    q.SQL.SetText(QStringLiteral("select DEST_DEFAULT_DIST_CUST, DEST_DEFAULT_DIST_CARR, DEST_DEFAULT_TRIP_TIME, "
                                 "DEST_MIRROR_SITE from ZU_SITE_DESTINATIONS where DEST_WALKIN_NUM = :BR and "
                                 "DEST_ACCOUNT_NUM = :CU and DEST_SITE_NUM = :SI and DEST_NUMBER = :DE"));
    Bind_Site(q, branch, customer, site);
    q.ParamByName(QStringLiteral("DE")).SetAsInteger(dest);
    q.Open();
    return !q.IsEmpty();
}

// Passing plant 0 reads the row that applies to whichever plant has none of its own. The query is
// closed first because Get_Site_Distance hands in one that still holds the site row, which is lost
// from here on.
bool Open_Distance(TDRXQVQuery& q, const TKey& key, int plant)
{
    q.Close();
    q.SQL.SetText(QStringLiteral("select SID_DIST_CUST, SID_DIST_CARRIER, SID_TRIP_TIME, SID_TRIP_TIME_FROM_DEST, "
                                 "SID_ACTUAL_DIST from ZU_SITE_DISTANCE where SID_CUST_BRANCH = :BR and "
                                 "SID_CUST = :CU and SID_SITE_NUM = :SI and SID_DEST_NUM = :DE and SID_PLANT_NUM = :PL"));
    Bind_Site(q, key.branch, key.customer, key.site);
    q.ParamByName(QStringLiteral("DE")).SetAsInteger(key.dest);
    q.ParamByName(QStringLiteral("PL")).SetAsInteger(plant);
    q.Open();
    return !q.IsEmpty();
}

// Starts with a blank because it is appended directly to both select and update texts. Its
// parameter names have to stay in step with Bind_Stat_Key.
const QString Stat_Where = QStringLiteral(
    " where SDT_CUST_BRANCH = :BR and SDT_CUST = :CU and SDT_SITE_NUM = :SI and SDT_DEST_NUM = :DE "
    "and SDT_PLANT_NUM = :PL and SDT_TIME_FRAME_ID = :TF");

void Bind_Stat_Key(TDRXQVQuery& q, const TKey& key, int plant, int time_frame)
{
    Bind_Site(q, key.branch, key.customer, key.site);
    q.ParamByName(QStringLiteral("DE")).SetAsInteger(key.dest);
    q.ParamByName(QStringLiteral("PL")).SetAsInteger(plant);
    q.ParamByName(QStringLiteral("TF")).SetAsInteger(time_frame);
}

// Adds one measured trip to the averages: outward fills the trip columns, otherwise the return
// columns. The result is false when the site does not exist or when anything throws, so callers
// never see an exception from here.
bool Record_Sample(bool outward, int plant, int walkin_branch, int customer, int site, int destination,
                   int time_frame, int minutes)
{
    try {
        int mirror = 0;
        bool split = false;
        TDRXQVQuery q;
        // With a walk-in branch only the site's own mirror counts and the destination is not
        // looked up; split stays false, so the sample goes under destination 0.
        if (walkin_branch > 0) {
            if (!Open_Site(q, walkin_branch, customer, site)) return false;
            mirror = Field_Int(q, "SITE_MIRROR");
        } else {
            // The left join keeps the site row even when the destination has none, so an empty
            // result means the site itself is missing.
            q.SQL.SetText(QStringLiteral(
                "select S.SITE_MIRROR, S.SITE_SPLIT_TRIP_TIME_CALC, D.DEST_MIRROR_SITE from ZU_SITES S "
                "left join ZU_SITE_DESTINATIONS D on D.DEST_WALKIN_NUM = S.SITE_ACC_BRANCH and "
                "D.DEST_ACCOUNT_NUM = S.SITE_ACCOUNT_NO and D.DEST_SITE_NUM = S.SITE_NUMBER and D.DEST_NUMBER = :DE "
                "where S.SITE_ACC_BRANCH = 0 and S.SITE_ACCOUNT_NO = :CU and S.SITE_NUMBER = :SI"));
            q.ParamByName(QStringLiteral("DE")).SetAsInteger(destination);
            q.ParamByName(QStringLiteral("CU")).SetAsInteger(customer);
            q.ParamByName(QStringLiteral("SI")).SetAsInteger(site);
            q.Open();
            if (q.IsEmpty()) return false;
            // The destination's mirror takes precedence over the site's, the same order the
            // lookups use.
            mirror = Field_Int(q, "DEST_MIRROR_SITE");
            if (mirror == 0) mirror = Field_Int(q, "SITE_MIRROR");
            split = q.FieldByName(QStringLiteral("SITE_SPLIT_TRIP_TIME_CALC")).AsString() == QLatin1String("T");
        }
        // A mirror overrides everything else. Without one, samples for destinations 2 and 3 of a
        // site are pooled under destination 0, unless the site asks for split times, when each
        // keeps its own row.
        const TKey key = mirror > 0 ? Mirror_Key(mirror) : TKey{walkin_branch, customer, site, split ? destination : 0};

        TDRXQVQuery stat;
        stat.SQL.SetText(QStringLiteral("select SDT_TRIPS from ZU_SITE_DIST_TIME") + Stat_Where);
        Bind_Stat_Key(stat, key, plant, time_frame);
        stat.Open();

        TDRXQVQuery w;
        // Only the presence of a row matters here; the update below takes the old totals and
        // counts from the row itself.
        if (stat.IsEmpty()) {
            w.SQL.SetText(QStringLiteral(
                "insert into ZU_SITE_DIST_TIME (SDT_CUST_BRANCH, SDT_CUST, SDT_SITE_NUM, SDT_DEST_NUM, SDT_PLANT_NUM, "
                "SDT_TIME_FRAME_ID, SDT_DIST_CUST, SDT_DIST_CARRIER, SDT_TRIP_TIME, SDT_TOTAL_TRIP_TIME, SDT_TRIPS, "
                "SDT_RETURN_TIME, SDT_TOTAL_RETURN_TIME, SDT_TRIPS_RETURN) values (:BR, :CU, :SI, :DE, :PL, :TF, "
                ":Z1, :Z2, :TT, :TTT, :TN, :RT, :TRT, :RN)"));
            Bind_Stat_Key(w, key, plant, time_frame);
            w.ParamByName(QStringLiteral("Z1")).SetAsInteger(0);
            w.ParamByName(QStringLiteral("Z2")).SetAsInteger(0);
            // The direction not measured starts with 0 minutes and a count of 0. Get_Trip_Times
            // takes 0 minutes as unknown and looks further, so a first outward sample of 40 gives
            // trip 40, total 40, count 1 and leaves the return time open.
            const int trip = outward ? minutes : 0;
            const int ret = outward ? 0 : minutes;
            w.ParamByName(QStringLiteral("TT")).SetAsInteger(trip);
            w.ParamByName(QStringLiteral("TTT")).SetAsInteger(trip);
            w.ParamByName(QStringLiteral("TN")).SetAsInteger(outward ? 1 : 0);
            w.ParamByName(QStringLiteral("RT")).SetAsInteger(ret);
            w.ParamByName(QStringLiteral("TRT")).SetAsInteger(ret);
            w.ParamByName(QStringLiteral("RN")).SetAsInteger(outward ? 0 : 1);
        } else {
            // The right-hand sides see the values before the update; the average in whole minutes.
            const QString avg = outward ? QStringLiteral("SDT_TRIP_TIME") : QStringLiteral("SDT_RETURN_TIME");
            // The total is kept beside the average so that rounding does not build up from sample
            // to sample. With a total of 100 over 3 trips, a sample of 45 gives total 145, count 4
            // and average 36.
            const QString total = outward ? QStringLiteral("SDT_TOTAL_TRIP_TIME") : QStringLiteral("SDT_TOTAL_RETURN_TIME");
            const QString count = outward ? QStringLiteral("SDT_TRIPS") : QStringLiteral("SDT_TRIPS_RETURN");
            const QString n = QStringLiteral("(") + count + QStringLiteral(" + 1)");
            w.SQL.SetText(QStringLiteral("update ZU_SITE_DIST_TIME set ") + total + QStringLiteral(" = ") + total +
                          QStringLiteral(" + :M1, ") + count + QStringLiteral(" = ") + n + QStringLiteral(", ") + avg +
                          QStringLiteral(" = CAST((") + total + QStringLiteral(" + :M2) AS INTEGER) / CAST(") + n +
                          QStringLiteral(" AS INTEGER)") + Stat_Where);
            // The same minutes are bound twice, once for the new total and once for the average,
            // which cannot use the total just assigned.
            w.ParamByName(QStringLiteral("M1")).SetAsInteger(minutes);
            w.ParamByName(QStringLiteral("M2")).SetAsInteger(minutes);
            Bind_Stat_Key(w, key, plant, time_frame);
        }
        w.ExecSQL();
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

// Get_Trip_Times treats a negative result as no time frame and then skips the averages.
int get_time_frame_for_plant(int plant, TDateTime moment)
{
    return Create_Dm_additions().get_time_frame_for_plant(plant, moment);
}

// Returns 1 when the site is missing, -2 when the plant's own distance row was found, -1 when the
// row for plant 0 was used, and 0 when only defaults were available. The code names the row found,
// not the origin of each value: a plant row holding 0 still gives -2 while the distance comes from
// the defaults.
int Get_Site_Distance(int plant, int walkin_branch, int customer, int site, int destination, int& cust_distance,
                      int& carrier_distance, int& actual_distance, int& trip_minutes)
{
    // A value of -1 means not found yet and is what sends the search on to the plant 0 row. If the
    // site is missing, the caller gets these starting values back.
    cust_distance = -1;
    carrier_distance = -1;
    trip_minutes = -1;
    actual_distance = 0;
    int def_cust = 0, def_carr = 0, def_trip = 0, mirror = 0;

    // One query for the rows one after the other, each read before the next; a mirror site's
    // row beside the site's.
    TDRXQVQuery q;
    if (destination > 0 && Open_Destination(q, walkin_branch, customer, site, destination)) {
        def_cust = Field_Int(q, u"DEST_DEFAULT_DIST_CUST"_s);
        def_carr = Field_Int(q, u"DEST_DEFAULT_DIST_CARR"_s);
        def_trip = Field_Int(q, u"DEST_DEFAULT_TRIP_TIME"_s);
        mirror = Field_Int(q, u"DEST_MIRROR_SITE"_s);
    }
    if (!Open_Site(q, walkin_branch, customer, site)) return 1;
    if (mirror == 0) mirror = Field_Int(q, u"SITE_MIRROR"_s);

    TKey key{walkin_branch, customer, site, destination};
    std::optional<TDRXQVQuery> mirror_q;
    TDRXQVQuery* source = &q;
    // The switch to the mirror happens only if its site row exists; otherwise the site's own key
    // and defaults stay in force. Once switched, the destination's defaults are dropped too, so
    // that all values come from the mirror.
    if (mirror > 0 && Open_Site(mirror_q.emplace(), 0, 0, mirror)) {
        key = Mirror_Key(mirror);
        def_cust = def_carr = def_trip = 0;
        source = &*mirror_q;
    }
    // The site defaults fill only what the destination left at 0. They must be read before
    // Open_Distance, which reuses q and discards the site row.
    if (def_cust == 0) def_cust = Field_Int(*source, u"SITE_DEFAULT_DIST_CUST"_s);
    if (def_carr == 0) def_carr = Field_Int(*source, u"SITE_DEFAULT_DIST_CARR"_s);
    if (def_trip == 0) def_trip = Field_Int(*source, u"SITE_DEFAULT_TRIP_TIME"_s);
    int result = 0;

    if (Open_Distance(q, key, plant)) {
        cust_distance = Field_Int(q, u"SID_DIST_CUST"_s);
        carrier_distance = Field_Int(q, u"SID_DIST_CARRIER"_s);
        trip_minutes = Field_Int(q, u"SID_TRIP_TIME"_s);
        actual_distance = Field_Int(q, u"SID_ACTUAL_DIST"_s);
        result = -2;
    }
    // Reached when the plant has no row or its row holds a negative distance. A distance of 0 in
    // the plant row does not lead here, but once here, zeros are filled in as well.
    if ((cust_distance < 0 || carrier_distance < 0) && Open_Distance(q, key, 0)) {
        if (cust_distance <= 0) cust_distance = Field_Int(q, u"SID_DIST_CUST"_s);
        if (carrier_distance <= 0) carrier_distance = Field_Int(q, u"SID_DIST_CARRIER"_s);
        if (trip_minutes <= 0) trip_minutes = Field_Int(q, u"SID_TRIP_TIME"_s);
        if (actual_distance == 0) actual_distance = Field_Int(q, u"SID_ACTUAL_DIST"_s);
        result = -1;
    }

    if (trip_minutes <= 0) trip_minutes = def_trip;
    if (cust_distance <= 0) cust_distance = def_cust;
    if (carrier_distance <= 0) carrier_distance = def_carr;
    // Runs after the defaults so that a carrier distance of its own wins. With a customer distance
    // of 12 and no carrier distance anywhere, the carrier gets 12 too.
    if (carrier_distance <= 0) carrier_distance = cust_distance;
    return result;
}

// Searches averages, then the distance row, then the default, filling each direction separately.
// Returns the time frame if the averages supplied both directions, 0 if a distance row or default
// was needed, and -1 if a direction is still unknown; one of the two times may be set even then.
int Get_Trip_Times(int plant, int walkin_branch, int customer, int site, int destination, TDateTime moment,
                   int& trip_minutes, int& return_minutes)
{
    trip_minutes = 0;
    return_minutes = 0;
    TKey key{walkin_branch, customer, site, destination};
    int def = 0;
    bool known = true;

    TDRXQVQuery q;
    TDRXQVQuery s;
    TDRXQVQuery m;
    if (Open_Destination(q, walkin_branch, customer, site, destination)) {
        def = Field_Int(q, "DEST_DEFAULT_TRIP_TIME");
        const int dest_mirror = Field_Int(q, "DEST_MIRROR_SITE");
        if (dest_mirror > 0) {
            // The key moves to the mirror whether or not its site row can be opened; that row
            // decides only which default applies.
            key = Mirror_Key(dest_mirror);
            if (Open_Site(m, 0, 0, dest_mirror)) def = Field_Int(m, "SITE_DEFAULT_TRIP_TIME");
        } else if (Open_Site(s, walkin_branch, customer, site)) {
            const int mirror = Field_Int(s, "SITE_MIRROR");
            if (mirror > 0) {
                key = Mirror_Key(mirror);
                if (def == 0) def = Field_Int(s, "SITE_DEFAULT_TRIP_TIME");
                if (Open_Site(m, 0, 0, mirror)) def = Field_Int(m, "SITE_DEFAULT_TRIP_TIME");
            } else {
                def = Field_Int(s, "SITE_DEFAULT_TRIP_TIME");
            }
        }
    } else if (Open_Site(s, walkin_branch, customer, site)) {
        const int mirror = Field_Int(s, "SITE_MIRROR");
        def = Field_Int(s, "SITE_DEFAULT_TRIP_TIME");
        if (mirror > 0) {
            key = Mirror_Key(mirror);
            if (Open_Site(m, 0, 0, mirror)) def = Field_Int(m, "SITE_DEFAULT_TRIP_TIME");
        }
    } else {
        known = false;
    }

    int result = -1;
    if (known) {
        const int time_frame = get_time_frame_for_plant(plant, moment);
        if (time_frame >= 0) {
            TDRXQVQuery stat;
            stat.SQL.SetText(QStringLiteral("select SDT_TRIP_TIME, SDT_RETURN_TIME from ZU_SITE_DIST_TIME") +
                             Stat_Where);
            Bind_Stat_Key(stat, key, plant, time_frame);
            stat.Open();
            if (!stat.IsEmpty()) {
                trip_minutes = Field_Int(stat, "SDT_TRIP_TIME");
                return_minutes = Field_Int(stat, "SDT_RETURN_TIME");
                result = time_frame;
            }
        }
        TDRXQVQuery d;
        // Only a direction still at 0 is taken from the distance row. If time frame 3 has averages
        // 25 and 0 and this row has a return time of 30, the result is 25 and 30, and the function
        // returns 0 instead of 3.
        if ((trip_minutes == 0 || return_minutes == 0) && Open_Distance(d, key, plant)) {
            if (trip_minutes == 0) trip_minutes = Field_Int(d, "SID_TRIP_TIME");
            if (return_minutes == 0) return_minutes = Field_Int(d, "SID_TRIP_TIME_FROM_DEST");
            result = 0;
        }
    }
    if (trip_minutes != 0 && return_minutes != 0) return result;
    // One default serves both directions, since sites and destinations hold a single trip time.
    if (def >= 1) {
        if (trip_minutes == 0) trip_minutes = def;
        if (return_minutes == 0) return_minutes = def;
        return 0;
    }
    return -1;
}

// The time frame is stored as given; Get_Trip_Times finds the sample again only under the number
// get_time_frame_for_plant returns for the moment asked about.
bool Record_Trip_Time(int plant, int walkin_branch, int customer, int site, int destination, int time_frame,
                      int minutes)
{
    return Record_Sample(true, plant, walkin_branch, customer, site, destination, time_frame, minutes);
}

bool Record_Return_Time(int plant, int walkin_branch, int customer, int site, int destination, int time_frame,
                        int minutes)
{
    return Record_Sample(false, plant, walkin_branch, customer, site, destination, time_frame, minutes);
}

// Adds the plants that have a distance row for the site to the list in plants, which may already
// hold those of other sites. Returns false when the list is already "*", meaning every plant, or
// when the site adds no rows.
bool Get_Site_Plants(int customer, int walkin_branch, int site, QString& plants)
{
    if (plants == QLatin1String("*")) return false;
    const QString site_rows = QStringLiteral(
        "select 1 from ZU_SITE_DISTANCE where SID_CUST_BRANCH = :BR and SID_CUST = :CU and SID_SITE_NUM = :SI");
    TDRXQVQuery q;
    q.SQL.SetText(site_rows + QStringLiteral(" and SID_PLANT_NUM = 0"));
    Bind_Site(q, walkin_branch, customer, site);
    q.Open();
    // A row for plant 0 covers all plants, so "*" replaces whatever was collected so far.
    if (!q.IsEmpty()) {
        plants = QStringLiteral("*");
        return true;
    }
    TDRXQVQuery p;
    // A plant qualifies through a row under its own number or under its company code, so one
    // company row can bring in several plants.
    p.SQL.SetText(QStringLiteral("select B_P_NUM from ZU_BR_PL where (B_P_ZONE > 0 or B_P_IS_COMPANY = 'T') and "
                                 "exists (") + site_rows +
                  QStringLiteral(" and (SID_PLANT_NUM = B_P_NUM or SID_PLANT_NUM = B_P_COMPANY_CODE)) "
                                 "order by B_P_NUM"));
    Bind_Site(p, walkin_branch, customer, site);
    p.Open();
    if (p.IsEmpty()) return false;
    for (p.First(); !p.Eof(); p.Next()) {
        // The marks on both sides keep numbers apart: "@5#" is not found inside "@15#". Plants 3
        // and 7 give "@3#@7#", and a plant already listed is not added twice.
        const QString piece = QStringLiteral("@") + QString::number(Field_Int(p, "B_P_NUM")) + QStringLiteral("#");
        if (!plants.contains(piece)) plants += piece;
    }
    return true;
}

/*
 * Talks to a CUPS print server through libcups: finds queues, submits a report as one PDF job and
 * tells whether a job of a given name was submitted. Each server operation opens its own
 * TCups_Connection, builds an IPP request with New_Request and gives it to that connection, which
 * returns the answer or keeps the reason in Failure(). TCups_Printer_Backend keeps just the chosen
 * queue between calls, under a mutex. Print and Job_Submitted turn failures into EDrxError, while
 * the lookups answer them with an empty result.
 */
#include "reports/output/printer_backend.h"
#include "reports/output/report_outputs.h"

#include "foundation/util/drx_error.h"

#include <QBuffer>
#include <QByteArray>

#include <cups/cups.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Size of the slices in which a document is sent: 150000 bytes go as 65536, 65536 and 18928.
constexpr qsizetype Chunk_Size = 64 * 1024;
// Compared with QString::size(), so it counts UTF-16 units and not UTF-8 bytes.
constexpr int Max_Queue_Name = 127;

// Lets TIpp free an IPP message on every way out, exceptions included.
struct TIpp_Delete {
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using TIpp = std::unique_ptr<ipp_t, TIpp_Delete>;

// A name CUPS can hold as a queue: printable, no blank and none of / # \ ? ' ".
bool Is_Queue_Name(const QString& name)
{
    if (name.isEmpty() || name.size() > Max_Queue_Name) return false;
    // The name becomes the last part of "/printers/...", so a slash or a question mark in it would
    // change the resource addressed. Letters beyond ASCII pass; Printer_Uri percent-encodes what a
    // URI cannot carry.
    return std::none_of(name.begin(), name.end(), [](QChar c) {
        return c.unicode() <= 0x20 || c.unicode() == 0x7f || QStringView(u"/#\\?'\"").contains(c);
    });
}

// libcups gives null where it has no text; that becomes an empty string, which callers test with
// isEmpty().
QString Cups_Text(const char* text)
{
    return QString::fromUtf8(text ? text : "");
}

// A request whose answers come in English whatever the host's locale, as the logs are written.
ipp_t* New_Request(ipp_op_t operation)
{
    // ippNewRequest already puts the charset and the language in front, where IPP demands them.
    // The language is therefore changed in place: adding a second one would break that order.
    ipp_t* request = ippNewRequest(operation);
    if (ipp_attribute_t* language = ippFindAttribute(request, "attributes-natural-language", IPP_TAG_LANGUAGE))
        ippSetString(request, &language, 0, "en");
    // Returned without an owner: the caller must pass it to Request or Request_With_Document, and
    // both see to its release.
    return request;
}

// One conversation with the print server: connected at construction to the server libcups
// names now, closed at the end. Every wait is bounded by the timeout.
class TCups_Connection {
public:
    // A failed connection does not throw: http_ stays null, Failure() holds the reason, and later
    // requests on the object return null.
    explicit TCups_Connection(int timeout_ms) : timeout_ms_(timeout_ms)
    {
        // libcups keeps the server it read first; forgetting it reads CUPS_SERVER again
        cupsSetServer(nullptr);
        server_ = Cups_Text(cupsServer());
        // The timeout given here bounds only the connecting; waits on the open connection need
        // httpSetTimeout below.
        http_ = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, timeout_ms, nullptr);
        if (!http_) {
            failure_ = u"the print server %1 does not answer: %2"_s.arg(server_, Cups_Text(cupsLastErrorString()));
            return;
        }
        // libcups takes seconds, so 5000 ms becomes 5.0. It keeps the address of this object for
        // Give_Up, so the object must stay where it is while the connection is open.
        httpSetTimeout(http_, timeout_ms / 1000.0, &TCups_Connection::Give_Up, this);
    }
    ~TCups_Connection()
    {
        if (http_) httpClose(http_);
    }
    // A copy would close the same connection twice, and the timeout callback would still point to
    // the first object.
    TCups_Connection(const TCups_Connection&) = delete;
    TCups_Connection& operator=(const TCups_Connection&) = delete;

    bool Connected() const { return http_ != nullptr; }
    // Why the last step failed, in the server's words where it gave any.
    const QString& Failure() const { return failure_; }

    // The URI only names the queue to the server; where the request travels is decided by the
    // connection, so "localhost" stands here even when CUPS_SERVER names another host. Queue
    // "Office" gives a path of /printers/Office.
    static QString Printer_Uri(const QString& queue)
    {
        char uri[HTTP_MAX_URI];
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost", ippPort(),
                         "/printers/%s", queue.toUtf8().constData());
        return QString::fromUtf8(uri);
    }

    // The request answered without an IPP error; null with Failure() otherwise.
    TIpp Request(ipp_t* request, const char* resource)
    {
        // The request is consumed in either case: deleted here without a connection, otherwise
        // freed by cupsDoRequest. The caller must not touch it afterwards.
        if (!Connected()) {
            ippDelete(request);
            return nullptr;
        }
        TIpp response(cupsDoRequest(http_, request, resource));
        if (Failed(response.get())) return nullptr;
        return response;
    }

    // Sends the request with the document after it; the answer as Request gives it.
    TIpp Request_With_Document(ipp_t* request, const char* resource, const QByteArray& document)
    {
        // Unlike cupsDoRequest, cupsSendRequest leaves the request with its caller, so it is owned
        // here until the method ends.
        const TIpp owned(request);
        if (!Connected()) return nullptr;
        // The length announced covers the IPP message and the document together; the slices below
        // must add up to exactly document.size().
        http_status_t status = cupsSendRequest(http_, request, resource, ippLength(request) + document.size());
        // The server may refuse at any slice; a status other than CONTINUE ends the loop and also
        // skips reading the answer, so Failed gets null and looks up the reason.
        for (qsizetype at = 0; status == HTTP_STATUS_CONTINUE && at < document.size(); at += Chunk_Size)
            status = cupsWriteRequestData(http_, document.constData() + at,
                                          static_cast<size_t>(std::min(Chunk_Size, document.size() - at)));
        TIpp response;
        if (status == HTTP_STATUS_CONTINUE) response.reset(cupsGetResponse(http_, resource));
        if (Failed(response.get())) return nullptr;
        return response;
    }

private:
    // Returning 0 makes libcups give up the wait instead of starting it again. The flag is not
    // reset, so after one timeout every further request on this connection counts as failed.
    static int Give_Up(http_t*, void* self)
    {
        static_cast<TCups_Connection*>(self)->timed_out_ = true;
        return 0;
    }

    bool Failed(ipp_t* response)
    {
        // Asked first, as a timeout also leaves errors in libcups that say less than this message.
        if (timed_out_) {
            failure_ = u"the print server %1 does not answer within %2 s"_s.arg(server_).arg(timeout_ms_ / 1000.0);
            return true;
        }
        // IPP statuses below the redirection range are the successful ones, so an answer with
        // ignored or substituted attributes still counts as success.
        if (response && ippGetStatusCode(response) < IPP_STATUS_REDIRECTION_OTHER_SITE) return false;
        QString text = Cups_Text(cupsLastErrorString());
        // a connection lost gives no IPP status, only the system's error
        if (!response && httpError(http_) != 0) text = Cups_Text(strerror(httpError(http_)));
        // A failure must not be explained with a success text left by an earlier step, so empty
        // and success texts give way to the name of the status.
        if (text.isEmpty() || text == u"Success"_s || text == u"successful-ok"_s)
            text = Cups_Text(ippErrorString(response ? ippGetStatusCode(response) : cupsLastError()));
        failure_ = text;
        return true;
    }

    int timeout_ms_;
    // Kept for the messages, since libcups may be pointed at another server later.
    QString server_;
    http_t* http_ = nullptr;
    bool timed_out_ = false;
    QString failure_;
};

// An answer without the attribute gives an empty name, which callers treat as no queue.
QString Printer_Name_Of(ipp_t* response)
{
    ipp_attribute_t* attr = ippFindAttribute(response, "printer-name", IPP_TAG_NAME);
    return attr ? Cups_Text(ippGetString(attr, 0, nullptr)) : QString();
}

// No connection outlives a call, so threads using one backend share only selected_. The mutex is
// held just to read or write it and not while waiting for the server.
class TCups_Printer_Backend : public TPrinter_Backend {
public:
    explicit TCups_Printer_Backend(int timeout_ms) : timeout_ms_(timeout_ms) {}

    // The selection wins over the server's default. The reason is dropped here, so an empty result
    // means either no default or no answer.
    QString Current_Printer() const override
    {
        const QString selected = Selected_Printer();
        if (!selected.isEmpty()) return selected;
        QString reason;
        return Default_Queue(reason);
    }

    QString Selected_Printer() const override
    {
        std::lock_guard lock(mutex_);
        return selected_;
    }

    // An empty name goes back to the server's default and Pdf_Printer_Name is stored without
    // asking the server. Other names must be found first; when that fails, the former selection
    // stays.
    bool Select_Printer(const QString& name) override
    {
        QString queue = name;
        if (!name.isEmpty() && name != Pdf_Printer_Name) {
            queue = Find_Queue(name);
            if (queue.isEmpty()) return false;
        }
        // Locked only after the lookup, so a slow server does not hold up Selected_Printer in
        // another thread.
        std::lock_guard lock(mutex_);
        selected_ = queue;
        return true;
    }

    // An empty name is rejected by Find_Queue; a server that does not answer also gives false.
    bool Printer_Exists(const QString& name) const override
    {
        return name == Pdf_Printer_Name || !Find_Queue(name).isEmpty();
    }

    QStringList Printer_Names() const override
    {
        TCups_Connection cups(timeout_ms_);
        ipp_t* request = New_Request(IPP_OP_CUPS_GET_PRINTERS);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
        const TIpp response = cups.Request(request, "/");
        QStringList names;
        if (!response) return names;
        // The answer is one flat run of attributes for all printers, with the operation attributes
        // in front; the group and value tags pick out the names. No queues and no answer both give
        // an empty list.
        for (ipp_attribute_t* attr = ippFirstAttribute(response.get()); attr; attr = ippNextAttribute(response.get()))
            if (ippGetGroupTag(attr) == IPP_TAG_PRINTER && ippGetValueTag(attr) == IPP_TAG_NAME &&
                qstrcmp(ippGetName(attr), "printer-name") == 0)
                names << Cups_Text(ippGetString(attr, 0, nullptr));
        return names;
    }

    // The queue is the argument, else the selection, else the server's default. The PDF is drawn
    // completely before the connection opens, so a drawing error sends nothing and the server does
    // not wait for the drawing.
    void Print(const TReport_Pages& pages, const QString& printer, int copies) override
    {
        QString name = printer;
        if (name.isEmpty()) name = Selected_Printer();
        if (name.isEmpty()) {
            QString reason;
            name = Default_Queue(reason);
            if (name.isEmpty()) throw EDrxError(u"no printer to print the report on: "_s + reason);
        }
        // It always throws, so the code after a failed check can rely on that check having held.
        const auto fail = [&name](const QString& reason) {
            throw EDrxError(u"printing on %1: %2"_s.arg(name, reason));
        };
        if (name == Pdf_Printer_Name) fail(u"the printer prints only through the print setup dialog"_s);
        if (!Is_Queue_Name(name)) fail(u"not a name of a CUPS queue"_s);

        QByteArray pdf;
        QBuffer device(&pdf);
        device.open(QIODevice::WriteOnly);
        QString error;
        if (!Draw_Report_Pdf(pages, device, error)) fail(error);
        device.close();

        TCups_Connection cups(timeout_ms_);
        if (!cups.Connected()) fail(cups.Failure());
        const QByteArray uri = TCups_Connection::Printer_Uri(name).toUtf8();
        char resource[HTTP_MAX_URI], scheme[32], user[256], host[HTTP_MAX_HOST];
        int port = 0;
        // Only the resource is used afterwards, the path to which the request is posted; the other
        // parts are split off because the call demands buffers for them.
        httpSeparateURI(HTTP_URI_CODING_ALL, uri.constData(), scheme, sizeof(scheme), user, sizeof(user), host,
                        sizeof(host), &port, resource, sizeof(resource));
        ipp_t* request = New_Request(IPP_OP_PRINT_JOB);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.constData());
        // Job_Submitted asks for the jobs of this same user, so both must take the name from
        // cupsUser().
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
        // Job_Submitted finds a job by comparing this name exactly.
        const QByteArray job_name = TPrint_Job_Name::Current().toUtf8();
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, job_name.constData());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr, CUPS_FORMAT_PDF);
        // one job: the server takes all copies or none
        if (copies > 1) ippAddInteger(request, IPP_TAG_JOB, IPP_TAG_INTEGER, "copies", copies);
        const TIpp response = cups.Request_With_Document(request, resource, pdf);
        if (!response) fail(cups.Failure());
        // An answer without an IPP error is not enough: only a positive job id proves that a job
        // was created.
        ipp_attribute_t* job = ippFindAttribute(response.get(), "job-id", IPP_TAG_INTEGER);
        if (!job || ippGetInteger(job, 0) <= 0) fail(u"the print server gave no job id"_s);
    }

    // False is returned only after each listed job was ruled out; when the server leaves that
    // open, the method throws, so a caller does not take silence for "not submitted".
    bool Job_Submitted(const QString& job_name) const override
    {
        const auto fail = [&job_name](const QString& reason) {
            throw EDrxError(u"the print server cannot tell whether it holds the job \"%1\": "_s.arg(job_name) + reason);
        };
        TCups_Connection cups(timeout_ms_);
        if (!cups.Connected()) fail(cups.Failure());
        ipp_t* request = New_Request(IPP_OP_GET_JOBS);
        // The URI of the server and not of a queue, so jobs on every queue are listed.
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "ipp://localhost/");
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
        // Finished jobs count too: a short job may be printed before this question is asked.
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
        ippAddBoolean(request, IPP_TAG_OPERATION, "my-jobs", 1);
        static const char* const wanted[] = {"job-id", "job-name"};
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, wanted);
        const TIpp response = cups.Request(request, "/");
        if (!response) fail(cups.Failure());

        std::vector<TListed_Job> jobs = Listed_Jobs(response.get());
        if (std::any_of(jobs.begin(), jobs.end(), [&](const TListed_Job& j) { return j.Named && j.Name == job_name; }))
            return true;
        // cupsd lists the names only of the jobs it holds in memory; the others are asked one by
        // one, the newest first
        std::sort(jobs.begin(), jobs.end(), [](const TListed_Job& a, const TListed_Job& b) { return a.Id > b.Id; });
        // Each job without a name costs one more round trip on the same connection, with the
        // timeout bounding each wait rather than the whole loop.
        for (const TListed_Job& job : jobs) {
            if (job.Named) continue;
            ipp_t* ask = New_Request(IPP_OP_GET_JOB_ATTRIBUTES);
            const QByteArray uri = u"ipp://localhost/jobs/%1"_s.arg(job.Id).toUtf8();
            ippAddString(ask, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.constData());
            ippAddString(ask, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
            ippAddString(ask, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "job-name");
            const TIpp answer = cups.Request(ask, "/");
            if (!answer) {
                // purged since the list: not the job looked for, which is newer
                if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) continue;
                fail(cups.Failure());
            }
            ipp_attribute_t* name = ippFindAttribute(answer.get(), "job-name", IPP_TAG_NAME);
            // A job that hides its name might be the one looked for, so the answer would be
            // uncertain.
            if (!name) fail(u"job %1 gives no name"_s.arg(job.Id));
            if (Cups_Text(ippGetString(name, 0, nullptr)) == job_name) return true;
        }
        return false;
    }

private:
    // Id 0 means that no job id was seen. Named is kept apart from Name so that a job listed with
    // an empty name is not asked for again.
    struct TListed_Job {
        int Id = 0;
        bool Named = false;
        QString Name;
    };

    // The jobs of a Get-Jobs answer; each job's attributes end at a separator.
    static std::vector<TListed_Job> Listed_Jobs(ipp_t* response)
    {
        std::vector<TListed_Job> jobs;
        TListed_Job job;
        // Ends the current job and starts an empty one. Without an id nothing is stored, so the
        // separator after the operation attributes adds no job.
        const auto take = [&] {
            if (job.Id > 0) jobs.push_back(job);
            job = {};
        };
        for (ipp_attribute_t* attr = ippFirstAttribute(response); attr; attr = ippNextAttribute(response)) {
            // libcups shows a separator between groups as an attribute without a name.
            const char* name = ippGetName(attr);
            if (!name) {
                take();
                continue;
            }
            if (ippGetGroupTag(attr) != IPP_TAG_JOB) continue;
            if (qstrcmp(name, "job-id") == 0 && ippGetValueTag(attr) == IPP_TAG_INTEGER) {
                job.Id = ippGetInteger(attr, 0);
            } else if (qstrcmp(name, "job-name") == 0) {
                job.Named = true;
                job.Name = Cups_Text(ippGetString(attr, 0, nullptr));
            }
        }
        // No separator need follow the last job. With id 12, name A, separator, id 13, the loop
        // stores job 12 and this call stores job 13 as unnamed.
        take();
        return jobs;
    }

    // The server's default destination; empty with the reason when there is none.
    QString Default_Queue(QString& reason) const
    {
        TCups_Connection cups(timeout_ms_);
        const TIpp response = cups.Request(New_Request(IPP_OP_CUPS_GET_DEFAULT), "/");
        if (!response) {
            reason = cups.Failure();
            return {};
        }
        return Printer_Name_Of(response.get());
    }

    // The queue of that name as CUPS spells it; empty when there is none (or no server).
    QString Find_Queue(const QString& name) const
    {
        // Refused before connecting, so a malformed name costs no wait and never reaches a URI.
        if (!Is_Queue_Name(name)) return {};
        TCups_Connection cups(timeout_ms_);
        const QByteArray uri = TCups_Connection::Printer_Uri(name).toUtf8();
        ipp_t* request = New_Request(IPP_OP_GET_PRINTER_ATTRIBUTES);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.constData());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
        const TIpp response = cups.Request(request, "/");
        return response ? Printer_Name_Of(response.get()) : QString();
    }

    int timeout_ms_;
    // Mutable because the const method Selected_Printer locks it too.
    mutable std::mutex mutex_;
    QString selected_;  // empty: the default destination
};

}  // namespace

// Does not contact the server; the timeout in milliseconds is passed on to each connection opened
// later.
std::unique_ptr<TPrinter_Backend> Make_Cups_Printer_Backend(int Timeout_Ms)
{
    return std::make_unique<TCups_Printer_Backend>(Timeout_Ms);
}

// The idle service: the main window started on the demo database and settings (no batch
// operation; the truck-tracking link talks to a socket of this process that never answers), its
// timers running, against a bare Qt loop with timers of the same intervals in the same process.
// Every interval is divided by Time_Scale and the clock runs Time_Scale times as fast, so a
// cycle sees the same times as at 1000 ms.
//
// System calls are counted by a child that runs the same rounds under ptrace (each system
// call entry of every thread, between marker calls); the CPU time per cycle is measured in
// this process, untraced. main prints both per round and their medians: system calls per idle
// cycle (target <= 30) and the CPU ratio service / bare loop (target <= 1.3).

#include "server/host/server_calls.h"
#include "server/host/wolk_main.h"

#include "foundation/config/ini_config.h"
#include "foundation/db/main_db_object.h"
#include "foundation/util/app_info.h"
#include "foundation/util/clock.h"

#include "bench/bench_database.h"

#include <QEventLoop>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QGuiApplication>
#include <QHostAddress>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <memory>
#include <vector>

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int Cycles = 60;
constexpr int Warm_Up_Cycles = 30;  // the daily jobs of the first cycle, caches filled
constexpr int Rounds = 5;
constexpr int Time_Scale = 10;
constexpr long Marker = 0x51560079;

enum TPhase : long { Service_Begin = 1, Service_End, Bare_Begin, Bare_End };

// A system call the tracer recognises: getppid with the marker and the phase as arguments.
void Mark(TPhase phase)
{
    syscall(SYS_getppid, Marker, long(phase));
}

double Cpu_Seconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// The demo settings with their paths in dir, the sources' files where the demo names them.
QByteArray Idle_Ini(const QString& dir, quint16 tracking_port)
{
    QFile f(QStringLiteral(QV_SOURCE_DIR "/demo/QV_WOLK.INI"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray tmp = QFile::encodeName(dir) + '/';
    QByteArray out;
    for (QByteArray line : f.readAll().split('\n')) {
        const int eq = line.indexOf('=');
        if (!line.startsWith(';') && eq > 0) {
            const QByteArray key = line.left(eq).trimmed().toUpper();
            QByteArray value = line.mid(eq + 1).trimmed();
            if (key == "DB_DEF") value = tmp + "vorn_db.def";
            else if (key == "WOLK_BATCH_OPERATION") value = "-1";
            else if (key == "SERVER_PORT") value = QByteArray::number(tracking_port);
            else if (value.startsWith("run/") || value.startsWith("run\\")) value = tmp + value.mid(4);
            else if (value.startsWith("demo/") || value.startsWith("db/")) value = QV_SOURCE_DIR "/" + value;
            line = line.left(eq) + '=' + value;
        }
        out += line + '\n';
    }
    return out;
}

bool Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The service on the demo database, its timers sped up, and the bare loop beside it.
class TIdle_Scene {
public:
    bool Start()
    {
        if (!dir_.isValid()) return false;
        const QString db_file = dir_.filePath(QStringLiteral("vorn.db"));
        sqlite3* db = Open_Schema_Database(db_file);
        QFile demo(QStringLiteral(QV_SOURCE_DIR "/demo/demo_data.sql"));
        const bool built = db && demo.open(QIODevice::ReadOnly) && Exec(db, demo.readAll());
        sqlite3_close(db);
        if (!built) return false;
        for (const char* sub : {"comm/P1/XMT", "comm/P1/RCV", "comm/P1/TRC", "comm/P2/XMT", "comm/P2/RCV",
                                "comm/P2/TRC", "comm/RCV", "export", "batch", "tickets"})
            QDir().mkpath(dir_.filePath(QString::fromLatin1(sub)));
        if (!tracking_.bind(QHostAddress::LocalHost, 0)) return false;
        const QString ini = dir_.filePath(QStringLiteral("QV_WOLK.INI"));
        if (!Write(dir_.filePath(QStringLiteral("vorn_db.def")),
                   "Provider=SQLite\nData Source=" + QFile::encodeName(db_file) + "\n") ||
            !Write(ini, Idle_Ini(dir_.path(), tracking_.localPort())))
            return false;
        Set_Command_Line_Params({ini});
        Init_Ini_File_Name();
        Install_Server_Calls();

        const TDateTime start = System_Now();
        Set_Clock([start] { return start + (System_Now() - start) * Time_Scale; });
        main_ = std::make_unique<TFrm_Wolk_Main>();
        main_->run_as_service = true;
        main_->InitializeForm();
        if (!main_->Timer_General.isActive() || !Main_Db_Object) return false;

        std::vector<QTimer*> timers{&main_->Timer_General, &main_->Timer1, &main_->Truck_tracking_timer,
                                    &main_->TimerLaunchCalc};
        QList<QTimer*> children = main_->findChildren<QTimer*>();
        if (main_->truck_trk_client) children += main_->truck_trk_client->findChildren<QTimer*>();
        for (QTimer* t : children)
            if (std::find(timers.begin(), timers.end(), t) == timers.end()) timers.push_back(t);
        for (QTimer* t : timers) {
            if (!t->isActive()) continue;
            t->setInterval(std::max(1, t->interval() / Time_Scale));
            if (qEnvironmentVariableIsSet("IDLE_BENCH_TIMERS"))
                std::fprintf(stderr, "timer %s: %d ms\n", qPrintable(t->objectName()), t->interval());
            service_timers_.push_back(t);
            auto bare = std::make_unique<QTimer>();
            bare->setInterval(t->interval());
            QObject::connect(bare.get(), &QTimer::timeout, [] {});
            if (t == &main_->Timer_General) bare_general_ = bare.get();
            bare_timers_.push_back(std::move(bare));
        }
        QObject::connect(&main_->Timer_General, &QTimer::timeout, [this] { Tick(); });
        QObject::connect(bare_general_, &QTimer::timeout, [this] { Tick(); });
        Service(Warm_Up_Cycles);
        return true;
    }

    // CPU seconds of cycles cycles of the service (timers of the bare loop stopped).
    double Service(int cycles)
    {
        for (auto& t : bare_timers_) t->stop();
        for (QTimer* t : service_timers_) t->start();
        const double cpu = Run(cycles);
        for (QTimer* t : service_timers_) t->stop();
        return cpu;
    }

    double Bare(int cycles)
    {
        for (auto& t : bare_timers_) t->start();
        const double cpu = Run(cycles);
        for (auto& t : bare_timers_) t->stop();
        return cpu;
    }

    void Stop()
    {
        main_.reset();
        Set_Clock({});
    }

    QStringList Errors() const { return Unexpected_Error_Lines(dir_); }
    const QTemporaryDir& Dir() const { return dir_; }

private:
    double Run(int cycles)
    {
        left_ = cycles;
        const double begin = Cpu_Seconds();
        loop_.exec();
        return Cpu_Seconds() - begin;
    }

    void Tick()
    {
        if (left_ > 0 && --left_ == 0) loop_.quit();
    }

    QTemporaryDir dir_;
    QUdpSocket tracking_;
    std::unique_ptr<TFrm_Wolk_Main> main_;
    std::vector<QTimer*> service_timers_;
    std::vector<std::unique_ptr<QTimer>> bare_timers_;
    QTimer* bare_general_ = nullptr;
    QEventLoop loop_;
    int left_ = 0;
};

int Run_Counted_Rounds(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    TIdle_Scene scene;
    if (!scene.Start()) return 2;
    for (int r = 0; r < Rounds; ++r) {
        Mark(Service_Begin);
        scene.Service(Cycles);
        Mark(Service_End);
        Mark(Bare_Begin);
        scene.Bare(Cycles);
        Mark(Bare_End);
    }
    scene.Stop();
    return 0;
}

struct TCounts {
    std::vector<long> service, bare;  // system calls per round
    std::map<long, long> service_by_call;  // all rounds, by system call number
};

// Runs the rounds in a child under ptrace and counts the system calls each phase makes.
bool Count_System_Calls(int argc, char** argv, TCounts& counts)
{
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        raise(SIGSTOP);
        std::_Exit(Run_Counted_Rounds(argc, argv));
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) return false;
    ptrace(PTRACE_SETOPTIONS, child, nullptr,
           reinterpret_cast<void*>(static_cast<long>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL | PTRACE_O_TRACECLONE)));
    ptrace(PTRACE_SYSCALL, child, nullptr, nullptr);
    long* phase_count = nullptr;
    long count = 0;
    int exit_code = -1;
    while (true) {
        const pid_t pid = waitpid(-1, &status, __WALL);
        if (pid < 0) break;
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            if (pid == child) {
                exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            continue;
        }
        if (!WIFSTOPPED(status)) continue;
        int deliver = 0;
        const int sig = WSTOPSIG(status);
        if (sig == (SIGTRAP | 0x80)) {
            __ptrace_syscall_info info{};
            if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) > 0 &&
                info.op == PTRACE_SYSCALL_INFO_ENTRY) {
                if (info.entry.nr == SYS_getppid && long(info.entry.args[0]) == Marker) {
                    const long phase = long(info.entry.args[1]);
                    if (phase == Service_Begin || phase == Bare_Begin) count = 0;
                    else if (phase == Service_End) counts.service.push_back(count);
                    else if (phase == Bare_End) counts.bare.push_back(count);
                    phase_count = phase == Service_Begin || phase == Bare_Begin ? &count : nullptr;
                } else if (phase_count) {
                    ++*phase_count;
                    if (counts.bare.size() == counts.service.size()) ++counts.service_by_call[long(info.entry.nr)];
                }
            }
        } else if (sig == SIGTRAP && (status >> 16) != 0) {
            // a clone event: the new thread is traced as well
        } else if (sig != SIGSTOP) {
            deliver = sig;
        }
        ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(deliver)));
    }
    return exit_code == 0 && int(counts.service.size()) == Rounds && int(counts.bare.size()) == Rounds;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

TIdle_Scene* Scene = nullptr;
std::vector<double> Service_Cpu, Bare_Cpu;  // CPU seconds per cycle, per round

// One round: the service's cycles, then the bare loop's.
void BM_Idle_Round(benchmark::State& state)
{
    for (auto _ : state) {
        const double service = Scene->Service(Cycles) / Cycles;
        const double bare = Scene->Bare(Cycles) / Cycles;
        Service_Cpu.push_back(service);
        Bare_Cpu.push_back(bare);
        state.counters["service_cpu_us_per_cycle"] = service * 1e6;
        state.counters["bare_cpu_us_per_cycle"] = bare * 1e6;
        state.counters["ratio"] = bare > 0 ? service / bare : 0;
    }
}
BENCHMARK(BM_Idle_Round)->Iterations(1)->Repetitions(Rounds)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // IDLE_BENCH_NO_COUNT=1: no traced child (for a run under strace).
    TCounts counts;
    const bool count = !qEnvironmentVariableIsSet("IDLE_BENCH_NO_COUNT");
    const bool counted = !count || Count_System_Calls(argc, argv, counts);
    if (!counted) std::fprintf(stderr, "the traced child did not finish its rounds\n");

    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TIdle_Scene scene;
    if (!scene.Start()) {
        std::fprintf(stderr, "the service did not start on the demo database\n");
        return 1;
    }
    // IDLE_BENCH_SQL=1: the statements of the service's cycles, per cycle.
    if (qEnvironmentVariableIsSet("IDLE_BENCH_SQL")) {
        const QVariant h = Main_Db_Object->Database().driver()->handle();
        sqlite3* db = *static_cast<sqlite3* const*>(h.constData());
        std::map<std::string, long> runs;
        const auto count = [](unsigned, void* ctx, void* stmt, void*) {
            (*static_cast<std::map<std::string, long>*>(ctx))[sqlite3_sql(static_cast<sqlite3_stmt*>(stmt))]++;
            return 0;
        };
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, count, &runs);
        scene.Service(Cycles);
        sqlite3_trace_v2(db, 0, nullptr, nullptr);
        for (const auto& [sql, n] : runs) std::printf("%.2f per cycle: %s\n", double(n) / Cycles, sql.c_str());
    }
    Scene = &scene;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Scene = nullptr;
    scene.Stop();
    const QStringList errors = scene.Errors();

    // IDLE_BENCH_CALLS=1: the service's system calls per cycle by number.
    if (qEnvironmentVariableIsSet("IDLE_BENCH_CALLS"))
        for (const auto& [nr, n] : counts.service_by_call)
            std::printf("system call %ld: %.2f per cycle\n", nr, double(n) / (Cycles * Rounds));
    std::vector<double> service_calls, bare_calls, ratios;
    for (std::size_t r = 0; r < counts.service.size(); ++r) {
        service_calls.push_back(double(counts.service[r]) / Cycles);
        bare_calls.push_back(double(counts.bare[r]) / Cycles);
    }
    for (std::size_t r = 0; r < Service_Cpu.size(); ++r) {
        ratios.push_back(Bare_Cpu[r] > 0 ? Service_Cpu[r] / Bare_Cpu[r] : 0);
        std::printf("round %zu: system calls per cycle service %.1f, bare loop %.1f; CPU per cycle service "
                    "%.0f us, bare loop %.0f us, ratio %.2f\n",
                    r + 1, r < service_calls.size() ? service_calls[r] : -1.0,
                    r < bare_calls.size() ? bare_calls[r] : -1.0, Service_Cpu[r] * 1e6, Bare_Cpu[r] * 1e6,
                    ratios.back());
    }
    std::printf("idle cycle, %d cycles of the service's timers x %d rounds: %.1f system calls per cycle "
                "(bare loop %.1f; target <= 30), CPU ratio service / bare loop %.2f (target <= 1.3)\n",
                Cycles, Rounds, Median(service_calls), Median(bare_calls), Median(ratios));
    return counted && errors.isEmpty() ? 0 : 1;
}

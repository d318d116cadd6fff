// The writer and the checker of the kill -9 loop (store_kill_loop.sh).
//
//   store_crash_writer write FOLDER RUN   writes until killed; prints one line per
//                                         acknowledged write: "S RUN I" for a single
//                                         value, "G RUN I" for a group of five
//   store_crash_writer check FOLDER ACKS  the file passes SQLite's integrity check,
//                                         every acknowledged write is there and every
//                                         group is whole; exit status 1 otherwise
#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "storage/registry_veltora.h"
#include "storage/store_transaction.h"

namespace {

// Every group holds this many values, and the checker demands all of them.
constexpr int kGroupSize = 5;

// The writer and the checker open the same two files with the same key, so the checker reads what
// the writer stored.
std::unique_ptr<TRegistryVeltora> OpenStore(const std::string& folder)
{
    auto s = std::make_unique<TRegistryVeltora>(TStoreFiles{folder + "/user.db", folder + "/machine.db"});
    s->Key = kVeltoraKey;
    return s;
}

// Run 3, write 7 gives Run3\V7.
std::string Single(int run, int i)
{
    return "Run" + std::to_string(run) + "\\V" + std::to_string(i);
}

// Run 3, write 9 gives Groups\R3G9, with values V0 to V4 below it.
std::string GroupKey(int run, int i)
{
    return "Groups\\R" + std::to_string(run) + "G" + std::to_string(i);
}

// Runs until killed. Every tenth write (i = 9, 19, …) is a group of five in one transaction,
// holding i*10+v; for example, i = 19 gives 190 to 194. All the others are single values.
int Write(const std::string& folder, int run)
{
    auto s = OpenStore(folder);
    for (int i = 0;; ++i) {
        try {
            if (i % 10 == 9) {
                TStoreTransaction t(*s);
                for (int v = 0; v < kGroupSize; ++v)
                    s->WriteValue(GroupKey(run, i) + "\\V" + std::to_string(v), std::int32_t{i * 10 + v});
                t.Commit();
                // A write is acknowledged only after its write or commit returned. The flush puts
                // the line out before a kill can cut it off.
                std::printf("G %d %d\n", run, i);
            } else {
                s->WriteValue(Single(run, i), std::int32_t{i});
                std::printf("S %d %d\n", run, i);
            }
            std::fflush(stdout);
        } catch (const ERegistryException& e) {
            // A refused write is logged and never acknowledged, so the checker does not look for
            // it; the loop goes on with the next i.
            std::fprintf(stderr, "write %d refused: %s\n", i, e.what());
        }
    }
}

bool IntegrityOk(const std::string& file)
{
    sqlite3* db = nullptr;
    bool ok = false;
    // Opens the file directly with SQLite, beside the store. A file that cannot be opened fails
    // the check.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW) {
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            // Only the first row counts; it reads "ok" when the file is sound.
            ok = text && std::string(text) == "ok";
            if (!ok)
                std::cerr << "integrity: " << (text ? text : "?") << "\n";
        }
        sqlite3_finalize(s);
    }
    sqlite3_close_v2(db);
    return ok;
}

// Fails if the user file is damaged, if any acknowledged write is missing, or if any group in the
// file is incomplete.
int Check(const std::string& folder, const std::string& acks)
{
    int failures = 0;
    if (!IntegrityOk(folder + "/user.db")) {
        std::cerr << "integrity check failed\n";
        ++failures;
    }
    auto s = OpenStore(folder);
    std::ifstream in(acks);
    std::string line;
    int checked = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        char kind = 0;
        int run = 0, i = 0;
        // Lines that do not parse, such as a last line cut off by the kill, are skipped.
        if (!(fields >> kind >> run >> i))
            continue;
        ++checked;
        // The -1 fallback can never equal an index that was written, so a missing value shows up
        // as a failure.
        if (kind == 'S') {
            if (s->ReadInteger(Single(run, i), -1) != i) {
                std::cerr << "missing " << Single(run, i) << "\n";
                ++failures;
            }
        } else {
            for (int v = 0; v < kGroupSize; ++v) {
                const std::string path = GroupKey(run, i) + "\\V" + std::to_string(v);
                if (s->ReadInteger(path, -1) != i * 10 + v) {
                    std::cerr << "missing " << path << "\n";
                    ++failures;
                }
            }
        }
    }
    // Every group in the file is whole, acknowledged or not.
    std::vector<std::string> groups;
    // Groups that were written but never acknowledged are checked too. A group with only some of
    // its values would mean a commit was torn.
    s->GetKeyNames("Groups", groups);
    for (const std::string& g : groups) {
        int present = 0;
        for (int v = 0; v < kGroupSize; ++v)
            present += s->ValueExists("Groups\\" + g + "\\V" + std::to_string(v));
        if (present != kGroupSize) {
            std::cerr << "group " << g << " has " << present << " of " << kGroupSize << " values\n";
            ++failures;
        }
    }
    std::cout << "acknowledged " << checked << ", groups in the file " << groups.size() << ", failures " << failures
              << "\n";
    // Exit status 0 only with no failures at all.
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "write")
        return Write(args[1], std::stoi(args[2]));
    if (args.size() == 3 && args[0] == "check")
        return Check(args[1], args[2]);
    std::cerr << "usage: store_crash_writer write FOLDER RUN | check FOLDER ACKS\n";
    return 2;
}

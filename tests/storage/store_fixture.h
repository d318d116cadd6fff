// A store on a private temporary folder, as the store tests use it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "storage/registry_veltora.h"
#include "temp_folder.h"

class StoreTest : public ::testing::Test {
public:
    TTempFolder Dir;
    TStoreFiles Files{Dir / "user.db", Dir / "machine.db"};

    std::unique_ptr<TRegistryVeltora> NewStore()
    {
        auto s = std::make_unique<TRegistryVeltora>(Files);
        s->Key = kVeltoraKey;
        return s;
    }

    // A value of any type, written below the program key (or the older key of the machine root).
    void WriteRaw(const std::string& section, const std::string& name, TRawValue v, bool machine = false)
    {
        if (machine)
            TRegistryDatabase::CreateStoreFile(Files.MachineFile);
        TRegistryDatabase db(machine ? Files.MachineFile : Files.UserFile, !machine);
        const std::string base = machine ? kVeltoraOlderKey : kVeltoraKey;
        ASSERT_TRUE(db.WriteValue(section.empty() ? base : base + "\\" + section, name, v));
    }

    static TRawValue Binary(std::size_t n) { return {rtBinary, false, 0, std::string(n, '\x5a')}; }
};

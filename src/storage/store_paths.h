// Where the program keeps its files on this machine.
#pragma once

#include <string>

// The two database files behind the settings store.
struct TStoreFiles {
    std::string UserFile;    // the user's root, created on the first write
    std::string MachineFile; // the machine root, never created by the program
};

// $VELTORA_CONFIG_DIR/{user,machine}.db when that is set; otherwise
// ($XDG_CONFIG_HOME or ~/.config)/veltora/user.db and /etc/veltora/machine.db.
TStoreFiles DefaultStoreFiles();

// The folder where the program writes its own files (saved games, copies), with a
// trailing slash: $VELTORA_DATA_DIR, or ($XDG_DATA_HOME or ~/.local/share)/veltora.
// Created (owner-only) on demand; an uncreatable folder is still returned.
std::string UserDataFolder();

// The user's home folder ($HOME, else the password database's entry).
std::string HomeFolder();

// Makes a folder and any missing parent, owner-only (0700). True when it exists afterwards.
bool MakeFolderPrivate(const std::string& folder);

// The name of an entry of Folder that equals Name without regard to ASCII case
// (the exact name first); empty when there is none.
std::string FindFileNoCase(const std::string& folder, const std::string& name);

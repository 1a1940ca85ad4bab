#pragma once

// The plug-in's database for engine tests: made through the host's check, as the plug-in
// makes it at start-up, in the test process's own data folder.

#include <string>

namespace TamberTest {

// Runs the host's check of the database "UpgradeServer"; false with the reason on failure.
bool CheckPluginDatabase(std::string* pstrReason = nullptr);

// The database file the plug-in's connection opens.
std::string PluginDatabasePath();

// Empties both tables through a connection of its own.
void ClearPluginDatabase();

}  // namespace TamberTest

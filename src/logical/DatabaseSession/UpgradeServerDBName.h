#pragma once

#include <string>

// The plug-in's database: the file in the executable's directory, the database that the
// host's check verifies, and the table of servers, all by this one name.
static const std::string g_strUpgradeServerDBName = "UpgradeServer";

#pragma once

#include <QString>
#include <string>
#include <vector>

namespace orvanedesk {

// A plug-in's side of the host's database import.
class IAbstractDBOperation {
public:
    virtual ~IAbstractDBOperation() {}

    // Imports the database file at strPath when it is one of the plug-in's.
    virtual bool ImportDB(const QString& strPath) = 0;
    // The names of the plug-in's databases, in place of what vecNames held.
    virtual void GetDBNames(std::vector<std::string>& vecNames) = 0;
};

}  // namespace orvanedesk

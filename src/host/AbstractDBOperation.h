#pragma once

#include <QString>
#include <string>
#include <vector>

#include "orvanedesk/IAbstractDBOperation.h"
#include "quenvale/DBImportImplHelper.h"

namespace Tamber {

// The plug-in's side of the host's database import: names the plug-in database and imports
// an earlier file of it that the host offers.
class CAbstractDBOperation : public orvanedesk::IAbstractDBOperation, public Quenvale::CDBImportImplHelper {
public:
    CAbstractDBOperation();
    ~CAbstractDBOperation() override;
    CAbstractDBOperation(const CAbstractDBOperation&) = delete;
    CAbstractDBOperation& operator=(const CAbstractDBOperation&) = delete;

    // False when the path does not end in the database's name (nothing is imported, nothing
    // logged), and false when the import failed, its reason then logged at Error and in
    // GetErrorInfo.
    bool ImportDB(const QString& strPath) override;
    void GetDBNames(std::vector<std::string>& vecNames) override;

    // The reason of the last failed import.
    QString GetErrorInfo() const;

private:
    QString m_strErrorInfo;
};

}  // namespace Tamber

#pragma once

#include <QString>
#include <string>

#include "quenvale/BaseDBCheckImpl.h"
#include "quenvale/DBCheckImplHelper.h"

namespace Tamber {

// What the plug-in hands to the host's check operation at start-up: the check of the plug-in
// database and the import the host's check machinery may ask for. The check operation owns it.
class CDBCheckImpl : public Quenvale::CBaseDBCheckImpl, public Quenvale::CDBCheckImplHelper {
public:
    CDBCheckImpl();
    ~CDBCheckImpl() override;
    CDBCheckImpl(const CDBCheckImpl&) = delete;
    CDBCheckImpl& operator=(const CDBCheckImpl&) = delete;

    bool CheckDB() override;
    QString GetErrorInfo() override;

    // Imports through Brennick, the two texts handed on unchanged; a failure sets strErrorInfo.
    bool ImportData(QString& strErrorInfo, const std::string& strFirst, const std::string& strSecond) override;

private:
    QString m_strErrorInfo;
};

}  // namespace Tamber

#pragma once

#include <cstdint>
#include <string>

#include <QString>

// The page's record of one upgrade server, exchanged between the page, its dialog and the
// table model. Texts are Qt's; the GUID is the engine's narrow text.
struct UpgradeServerLoginParam {
    std::string strGUID;
    QString strName;
    QString strAddress;
    uint16_t usPort = 80;

    UpgradeServerLoginParam() = default;
    UpgradeServerLoginParam(const UpgradeServerLoginParam& other) = default;
    UpgradeServerLoginParam& operator=(const UpgradeServerLoginParam& other) = default;
    ~UpgradeServerLoginParam() = default;
};

typedef UpgradeServerLoginParam* LPUpgradeServerLoginParam;

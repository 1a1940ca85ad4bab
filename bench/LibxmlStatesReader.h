#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace TamberBench {

// The baseline of the post reading: the text parsed with libxml2 and every field read by its
// element name, texts kept as strings and integers converted.
class CLibxmlStatesReader {
public:
    struct State {
        std::string strName;
        std::string strGuid;
        int32_t iID = 0;
        std::string strPackage;
        int32_t iProgress = 0;
        int32_t iState = 0;
        int32_t iError = 0;
    };
    struct Post {
        std::string strSequence;
        std::string strType;
        std::string strToken;
        std::string strCommand;
        std::string strDataKey;
        std::string strSecuID;
        std::vector<State> vecStates;
    };

    // False when the text does not parse.
    static bool Read(const std::string& strText, Post& stPost);
};

}  // namespace TamberBench

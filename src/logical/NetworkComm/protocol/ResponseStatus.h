#pragma once

#include <cstdint>
#include <string>

#include "logical/NetworkComm/protocol/IPackContent.h"

namespace Tamber {

// Element "ResponseStatus": the server's status answer to a request.
struct ResponseStatus : public IPackContent {
    // The answer to "EXCHANGE_PUBLICKEY" by which the server refuses the key exchange.
    static const int32_t kKeyExchangeRefused = 10004;

    explicit ResponseStatus(xmlNodePtr pNode = nullptr);

    void ParseXmlNode(xmlNodePtr pNode) override;
    xmlNodePtr BuildXmlNode() const override;
    std::string GetNodeName() const override;

    // Every field equal.
    bool operator==(const ResponseStatus& other) const;

    // The wire elements in their order, for the reader, the writer and the comparison.
    template <class Visitor, class... Self>
    static void VisitFields(Visitor& visitor, Self&... self) {
        visitor.Int("ErrorModule", self.ErrorModule...);
        visitor.Int("ErrorCode", self.ErrorCode...);
    }

    int32_t ErrorModule = 0;
    int32_t ErrorCode = 0;
};

}  // namespace Tamber

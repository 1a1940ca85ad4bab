#include "LogStandardError.h"

#include <cerrno>
#include <log4cxx/helpers/bytebuffer.h>
#include <log4cxx/helpers/charsetencoder.h>
#include <log4cxx/helpers/outputstream.h>
#include <log4cxx/helpers/outputstreamwriter.h>
#include <log4cxx/helpers/pool.h>
#include <log4cxx/writerappender.h>
#include <unistd.h>

namespace Corvel {
namespace details {

namespace {

class CStandardErrorStream : public log4cxx::helpers::OutputStream {
public:
    void close(log4cxx::helpers::Pool& /*pool*/) override {}
    void flush(log4cxx::helpers::Pool& /*pool*/) override {}
    void write(log4cxx::helpers::ByteBuffer& buffer, log4cxx::helpers::Pool& /*pool*/) override {
        const char* pData = buffer.current();
        size_t nLeft = buffer.remaining();
        while (nLeft > 0) {
            const ssize_t nWritten = ::write(STDERR_FILENO, pData, nLeft);
            if (nWritten < 0 && errno == EINTR) {
                continue;
            }
            if (nWritten <= 0) {
                break;
            }
            pData += nWritten;
            nLeft -= static_cast<size_t>(nWritten);
        }
        buffer.position(buffer.limit());
    }
};

}  // namespace

log4cxx::AppenderPtr MakeStandardErrorAppender(const log4cxx::LayoutPtr& pLayout) {
    log4cxx::helpers::OutputStreamPtr pStream = std::make_shared<CStandardErrorStream>();
    // The logger's texts are bytes of the local code page; this encoder passes them unchanged.
    log4cxx::helpers::CharsetEncoderPtr pEncoder = log4cxx::helpers::CharsetEncoder::getEncoder(LOG4CXX_STR("UTF-8"));
    auto pAppender = std::make_shared<log4cxx::WriterAppender>();
    pAppender->setLayout(pLayout);
    pAppender->setWriter(std::make_shared<log4cxx::helpers::OutputStreamWriter>(pStream, pEncoder));
    log4cxx::helpers::Pool pool;
    pAppender->activateOptions(pool);
    return pAppender;
}

}  // namespace details
}  // namespace Corvel

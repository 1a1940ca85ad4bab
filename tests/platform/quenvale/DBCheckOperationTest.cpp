/*
 * Checks that CDBCheckOperation runs the check when Exec is called, turns the answer into 0 or
 * kFailure and deletes its implementation at its own end. ScriptedCheck gives a preset answer and
 * counts its calls in variables of the test, which can still be read when the object is gone.
 */
#include <gtest/gtest.h>

#include <string>

#include "quenvale/BaseDBCheckImpl.h"
#include "quenvale/DBCheckImplHelper.h"
#include "quenvale/DBCheckOperation.h"

namespace {

// A check implementation with a fixed answer that reports its calls and its deletion.
class ScriptedCheck : public Quenvale::CBaseDBCheckImpl, public Quenvale::CDBCheckImplHelper {
public:
    // The two references are written to as late as in the destructor, so the variables behind them
    // must outlive the object.
    ScriptedCheck(bool bAnswer, int& rChecks, bool& rDeleted)
        : m_bAnswer(bAnswer), m_rChecks(rChecks), m_rDeleted(rDeleted) {}
    ~ScriptedCheck() override { m_rDeleted = true; }

    bool CheckDB() override {
        ++m_rChecks;
        if (!m_bAnswer) {
            m_strErrorInfo = "scripted failure";
        }
        return m_bAnswer;
    }
    QString GetErrorInfo() override { return m_strErrorInfo; }
    bool ImportData(QString&, const std::string&, const std::string&) override { return false; }

private:
    const bool m_bAnswer;
    int& m_rChecks;
    bool& m_rDeleted;
    QString m_strErrorInfo;
};

TEST(DBCheckOperation, ExecReportsTheCheckAndKeepsItsReasonReadable) {
    struct Case {
        bool bAnswer;
        int iResult;
        const char* pszReason;
    };
    for (const Case& c : {Case{true, 0, ""}, Case{false, Quenvale::CDBBaseOperation::kFailure, "scripted failure"}}) {
        SCOPED_TRACE(c.bAnswer);
        int iChecks = 0;
        bool bDeleted = false;
        {
            auto* pCheck = new ScriptedCheck(c.bAnswer, iChecks, bDeleted);
            Quenvale::CDBCheckOperation operation(pCheck);
            // Building the operation must not run the check yet.
            EXPECT_EQ(iChecks, 0);
            EXPECT_EQ(operation.Exec(), c.iResult);
            EXPECT_EQ(iChecks, 1);
            // The plug-in reads the reason after Exec, while the operation lives.
            EXPECT_FALSE(bDeleted);
            EXPECT_EQ(pCheck->GetErrorInfo().toStdString(), c.pszReason);
        }
        // The end of the block destroyed the operation, which deleted the implementation; the test
        // has no delete of its own.
        EXPECT_TRUE(bDeleted);
    }
}

TEST(DBCheckOperation, WithoutImplementationFails) {
    // A null implementation may be passed in and shows only as a failure of Exec.
    Quenvale::CDBCheckOperation operation(nullptr);
    EXPECT_EQ(operation.Exec(), Quenvale::CDBBaseOperation::kFailure);
}

}  // namespace

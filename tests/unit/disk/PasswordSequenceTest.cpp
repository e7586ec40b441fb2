// The change of password as the dialogs and the disk commands run it, on both families:
// how the old password's check, the set and the lock again end, and what the disk holds
// afterwards. The disk has password "secret" and hint "old" and starts locked unless a
// case says otherwise.
#include "DiscoveryRig.h"

#include "disk/CPasswordOperations.h"
#include "platform/machine/FlashDisk.h"

#include <ostream>

// Names the outcomes in failure messages (found by argument lookup: the enums are global).
static std::ostream& operator<<(std::ostream& out, PasswordOutcome outcome) {
    return out << "PasswordOutcome " << static_cast<int>(outcome);
}

static std::ostream& operator<<(std::ostream& out, Relock relock) {
    return out << "Relock " << static_cast<int>(relock);
}

namespace {

using discoverytest::Rig;
using machine::ControllerLock;

const char* const kFamilies[] = {"2000", "98"};

// The disk of the change dialog's rig, opened as the dialog opens it.
struct ChangeRig {
    explicit ChangeRig(const std::string& os, const std::string& disk, const std::string& more)
        : rig("machine os=" + os + "\ndisk d serial=1a2b3c4d units=2 letters=E,F " +
                  "password=\"secret\" hint=\"old\" " + disk + "\nplug d\n" + more,
              DiscoveryRole::ChangePasswordDialog),
          operations(rig.channel, rig.discovery) {
        rig.discovery.SelectSerial("1a2b3c4d");
    }
    ~ChangeRig() {
        rig.discovery.ReleaseAll();
        rig.channel.ReleaseTransport();
    }
    const machine::FlashController& Controller() { return rig.m->FindDisk("d")->Controller(); }

    Rig rig;
    CPasswordOperations operations;
};

struct ChangeCase {
    const char* name;
    const char* disk; // options of the disk line
    const char* more; // lines after the plug (faults)
    const char* oldPassword;
    bool bStop; // the caller stops the change after the check
    PasswordOutcome check;
    bool bChanged;
    Relock relock;
    ControllerLock after; // the disk's lock state at the end
    const char* password; // the password the disk holds at the end
    int failed;           // its count of wrong passwords
};

void Expect(const ChangeCase& c, const ChangeOutcome& outcome, ChangeRig& rig) {
    EXPECT_EQ(outcome.check, c.check);
    EXPECT_EQ(outcome.bStopped, c.bStop);
    EXPECT_EQ(outcome.bChanged, c.bChanged);
    EXPECT_EQ(outcome.bWasLocked, std::string(c.disk).find("locked=no") == std::string::npos);
    EXPECT_EQ(outcome.relock, c.relock);
    const auto& controller = rig.Controller();
    EXPECT_EQ(controller.Lock(), c.after);
    EXPECT_EQ(controller.Password(), c.password);
    EXPECT_EQ(controller.Hint(), c.bChanged ? "new" : "old");
    EXPECT_EQ(controller.FailedAttempts(), c.failed);
}

} // namespace

TEST(PasswordSequence, ChangeEndsTheSameWayOnBothFamilies) {
    using P = PasswordOutcome;
    const ChangeCase cases[] = {
        {"locked disk: changed and locked again", "", "", "secret", false, P::Done, true,
         Relock::Locked, ControllerLock::Locked, "n3w", 1},
        {"open disk: changed and left open", "locked=no", "", "secret", false, P::Done, true,
         Relock::NotNeeded, ControllerLock::Unlocked, "n3w", 0},
        {"wrong old password: nothing sent after the check", "", "", "wrong", false,
         P::WrongPassword, false, Relock::NotNeeded, ControllerLock::Locked, "secret", 1},
        {"the third wrong old password locks the disk out", "failed=2", "", "wrong", false,
         P::LockedOut, false, Relock::NotNeeded, ControllerLock::Locked, "secret", 3},
        {"a refused set: the old password stays, the disk is locked again", "",
         "fault d opcode=0x71 kind=fail\n", "secret", false, P::Done, false, Relock::Locked,
         ControllerLock::Locked, "secret", 1},
        {"stopped after the check: nothing changed, the disk is locked again", "", "", "secret",
         true, P::Done, false, Relock::Locked, ControllerLock::Locked, "secret", 1},
        {"stopped after the check of an open disk: left open", "locked=no", "", "secret", true,
         P::Done, false, Relock::NotNeeded, ControllerLock::Unlocked, "secret", 0},
        {"stopped after a wrong old password: nothing to lock again", "", "", "wrong", true,
         P::WrongPassword, false, Relock::NotNeeded, ControllerLock::Locked, "secret", 1},
    };
    for (const char* os : kFamilies) {
        for (const ChangeCase& c : cases) {
            SCOPED_TRACE(std::string(os) + ": " + c.name);
            ChangeRig rig(os, c.disk, c.more);
            ASSERT_EQ(rig.operations.OpenDisk(), OpenOutcome::Open);
            int asked = 0;
            const ChangeOutcome outcome =
                rig.operations.ChangePassword(c.oldPassword, "n3w", "new", [&] {
                    ++asked;
                    return c.bStop;
                });
            EXPECT_EQ(asked, 1);
            Expect(c, outcome, rig);
        }
    }
}

// A unit that never gets ready: on the NT family the check waits for it and sends nothing;
// on 98, where only the set waits, the check opens the disk, the set is not sent and the
// disk is locked again.
TEST(PasswordSequence, UnitThatNeverGetsReadyChangesNothing) {
    using P = PasswordOutcome;
    const ChangeCase cases[] = {
        {"2000", "notready=1000000", "", "secret", false, P::NotReady, false, Relock::NotNeeded,
         ControllerLock::Locked, "secret", 0},
        {"98", "notready=1000000", "", "secret", false, P::Done, false, Relock::Locked,
         ControllerLock::Locked, "secret", 1},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ChangeRig rig(c.name, c.disk, c.more);
        ASSERT_EQ(rig.operations.OpenDisk(), OpenOutcome::Open);
        Expect(c, rig.operations.ChangePassword(c.oldPassword, "n3w", "new"), rig);
    }
}

// The disk pulled out as the new password arrives: no change, and the lock that follows
// fails (there is no disk to lock) instead of being reported as done.
TEST(PasswordSequence, DiskPulledAtTheSetIsNoChangeAndNoLock) {
    for (const char* os : kFamilies) {
        SCOPED_TRACE(os);
        ChangeRig rig(os, "", "fault d opcode=0x71 kind=unplug\n");
        ASSERT_EQ(rig.operations.OpenDisk(), OpenOutcome::Open);
        const ChangeOutcome outcome = rig.operations.ChangePassword("secret", "n3w", "new");
        EXPECT_EQ(outcome.check, PasswordOutcome::Done);
        EXPECT_FALSE(outcome.bChanged);
        EXPECT_EQ(outcome.relock, Relock::Failed);
        EXPECT_FALSE(rig.rig.m->FindDisk("d")->IsPlugged());
        EXPECT_EQ(rig.Controller().Password(), "secret");
    }
}

// Opening: the outcomes the dialogs and the commands turn into their messages.
TEST(PasswordSequence, OpenSaysWhyTheDiskCannotBeUsed) {
    {
        ChangeRig rig("2000", "", "unplug d\n");
        EXPECT_EQ(rig.operations.OpenDisk(), OpenOutcome::NoDisk);
    }
    {
        ChangeRig rig("2000", "", "fault d opcode=0x75 count=-1 kind=fail\n");
        EXPECT_EQ(rig.operations.OpenDisk(), OpenOutcome::NotReady);
    }
}

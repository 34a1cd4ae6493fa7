/*
 * Carries the serial conversation shared by the N90 and N90s. BuildCommand frames the packets,
 * Transact configures the port for the current speed and sends them, and ParseResponse checks the
 * answers. Probe wakes the camera at the speed IsHighBR names and falls back to 1200 baud.
 * OpenHighRateSession then raises the line to 9600, and the caller must drop it again with
 * SwitchToLowBaudRate. DownloadFilmData runs these steps in order: the level register, the model's
 * ring pointers, the ring image and ParseFilmData. IsHighBR and the one-shot TempTimeout are the
 * state that these calls share.
 */
#include "cameras/drivers/n90/camera_n90_base.h"

#include "cameras/drivers/n90/n90_protocol.h"

namespace {

constexpr int kDefaultAnswerTimeoutMsec = 200;
constexpr int kSettleAfterConfigureMsec = 20;
constexpr int kPurgeTimeoutMsec = 50;
constexpr int kPurgeLength = 32;
constexpr int kWakeUpTimeoutMsec = 200;

} // namespace

// The value lists turn the camera's codes for shutter speed, aperture, ISO, modes, focal length
// and EV into text and Exif strings for the film decoder. This object owns them.
TCamera_N90_Base::TCamera_N90_Base(TSerialPortBase *APort)
    : TCameraBase(APort),
      ShutterSpeeds(std::make_unique<TList_N90_ShutterSpeed>()),
      Apertures(std::make_unique<TList_N90_Aperture>()),
      ISOs(std::make_unique<TList_N90_ISO>()),
      MeteringModes(std::make_unique<TList_N90_MeteringMode>()),
      ExposureModes(std::make_unique<TList_N90_ExposureMode>()),
      FocalLengths(std::make_unique<TList_N90_FocalLength>()),
      EVs(std::make_unique<TList_N90_EV>())
{
}

TCamera_N90_Base::~TCamera_N90_Base() = default;

TBinData TCamera_N90_Base::BuildCommand(uint8_t Command, uint32_t Address, uint16_t Length)
{
    // Example: a 2-byte read at 0xFD42 puts 00 FD 42 and then 00 02 between the command byte and
    // the closing byte.
    return TBinData::InitWithArrayOfByte({n90::kPacketStart, GetProtocolVersion(), Command, uint8_t(Address >> 16),
                                          uint8_t(Address >> 8), uint8_t(Address), uint8_t(Length >> 8),
                                          uint8_t(Length), n90::kPacketEnd});
}

bool TCamera_N90_Base::ConfigurePort()
{
    // The port is set before every exchange so its speed follows IsHighBR, which the baud switches
    // change.
    const TPortConfig config{IsHighBR ? n90::kHighBaud : n90::kLowBaud, TSerialPortParity::None};
    if (!CheckedPort().Configure(config))
        return false;
    DelayMsec(kSettleAfterConfigureMsec);
    return true;
}

bool TCamera_N90_Base::Transact(const TBinData &Command, TBinData &Answer, int ExpectedLength)
{
    Answer = TBinData();
    if (!ConfigurePort())
        return false;
    TSerialPortBase &port = CheckedPort();
    if (!port.SendCommand(Command))
        return false;
    // TempTimeout applies to this one exchange only. It is reset to 0 here, so later commands wait
    // the default 200 ms again.
    int timeout = kDefaultAnswerTimeoutMsec;
    if (TempTimeout >= 1) {
        timeout = TempTimeout;
        TempTimeout = 0;
    }
    Answer = port.ReadResponse(timeout, ExpectedLength);
    // Any non-empty answer counts at this level. Its contents are checked by the caller.
    return Answer.Length() > 0;
}

bool TCamera_N90_Base::ParseResponse(const TBinData &Answer, TBinData &Data)
{
    // Lead byte, data, checksum, closing byte.
    Data = TBinData();
    if (Answer.Length() < 3)
        return false;
    // Example: from a 6-byte answer, Data is the 3 bytes at positions 1 to 3. The byte at position
    // 4 must equal the low byte of their sum.
    Data = TBinData::Init(Answer.toByteArray().mid(1, Answer.Length() - 3));
    return uint8_t(Data.ContentSum(0)) == Answer.GetByte(Answer.Length() - 2);
}

bool TCamera_N90_Base::ReadReg(uint32_t Address, int DataLength, TBinData &Data)
{
    Data = TBinData();
    // The length has to fit the command's 16-bit length field.
    if (DataLength < 1 || DataLength > 0xFFFF)
        return false;
    TBinData answer;
    // The expected answer length is the data plus three framing bytes: lead byte, checksum and
    // closing byte.
    if (!Transact(BuildCommand(n90::kCmdRead, Address, uint16_t(DataLength)), answer, DataLength + 3))
        return false;
    if (!ParseResponse(answer, Data))
        return false;
    Data.SetPosition(0);
    // A well-framed answer with the wrong number of data bytes still fails.
    return Data.Length() == DataLength;
}

bool TCamera_N90_Base::WriteReg(uint32_t Address, const QByteArray &Bytes)
{
    if (Bytes.isEmpty() || Bytes.size() > 4)
        return false;
    TBinData command = BuildCommand(n90::kCmdWrite, Address, uint16_t(Bytes.size()));
    // Cutting the command to 8 bytes drops its closing byte. The data packet written after it adds
    // a start byte, the data, a checksum and a closing byte, so a one-byte write sends 12 bytes.
    command.SetLength(8); // the data packet follows in place of the closing byte
    command.SetPosition(8);
    command.WriteU8(n90::kDataStart);
    const TBinData data = TBinData::Init(Bytes);
    command.Write(data);
    command.WriteU8(uint8_t(data.ContentSum(0)));
    command.WriteU8(n90::kPacketEnd);
    TBinData answer;
    if (!Transact(command, answer, 2))
        return false;
    // Only the exact two-byte acknowledgement counts as success. Any other answer is false.
    return answer.EqualTo(QByteArray("\x06\x00", 2));
}

bool TCamera_N90_Base::WriteReg8(uint32_t Address, uint8_t Value)
{
    return WriteReg(Address, QByteArray(1, char(Value)));
}

bool TCamera_N90_Base::WriteReg16(uint32_t Address, uint16_t Value)
{
    QByteArray bytes;
    // The low byte is written first.
    bytes.append(char(Value & 0xFF));
    bytes.append(char(Value >> 8));
    return WriteReg(Address, bytes);
}

bool TCamera_N90_Base::SwitchToHighBaudRate()
{
    TBinData answer;
    // IsHighBR turns true only after the camera has answered, so the next exchange configures the
    // port at 9600.
    if (!Transact(BuildCommand(n90::kCmdChangeBaud, n90::kHighBaudAddress, 0), answer, 2))
        return false;
    IsHighBR = true;
    return true;
}

bool TCamera_N90_Base::SwitchToLowBaudRate()
{
    TBinData answer;
    // IsHighBR is cleared even when no answer came, so the next ConfigurePort sets 1200 baud.
    const bool answered = Transact(TBinData::InitWithArrayOfByte({n90::kSignOff, n90::kSignOff}), answer, 2);
    IsHighBR = false;
    return answered;
}

bool TCamera_N90_Base::SendWakeUp(const TBinData &Expected)
{
    TSerialPortBase &port = CheckedPort();
    if (!port.SendCommand(TBinData::Init(n90::WakeUp())))
        return false;
    // The wake-up answer must match the model's probe response byte for byte.
    return port.ReadResponse(kWakeUpTimeoutMsec, 0).EqualTo(Expected);
}

bool TCamera_N90_Base::Probe()
{
    if (!ConfigurePort())
        return false;
    // Reads and discards up to 32 leftover bytes so they are not taken for the wake-up answer.
    CheckedPort().ReadResponse(kPurgeTimeoutMsec, kPurgeLength); // stale input
    TBinData expected;
    GetProbeResponse(expected);
    if (SendWakeUp(expected))
        return true;
    // The first try was already made at 1200 baud, so there is no other speed left to try.
    if (!IsHighBR)
        return false;
    // The camera may have dropped back to 1200 baud since we last spoke.
    IsHighBR = false;
    if (!ConfigurePort())
        return false;
    return SendWakeUp(expected);
}

bool TCamera_N90_Base::OpenHighRateSession()
{
    if (!Probe()) {
        FLastErrorMessage = QStringLiteral("The camera does not answer.");
        return false;
    }
    if (!SwitchToHighBaudRate()) {
        FLastErrorMessage = QStringLiteral("The camera did not switch to 9600 baud.");
        return false;
    }
    return true;
}

bool TCamera_N90_Base::DownloadFilmData(int &RollsDownloaded, int &RollsAccepted)
{
    RollsDownloaded = 0;
    RollsAccepted = 0;
    // This is cleared up front, so a failure before the memory read does not report an
    // interruption left over from an earlier download.
    FLastFilmDataDownloadInterrupted = false;
    if (!OpenHighRateSession())
        return false;

    // Whatever happens below, leave the camera at 1200 baud so that the
    // next detection finds it.
    struct TSignOff {
        TCamera_N90_Base &Camera;
        bool Done = false;
        // Called early, it signs off once. Done stops the destructor from sending the sign-off a
        // second time.
        void operator()()
        {
            if (!Done)
                Camera.SwitchToLowBaudRate();
            Done = true;
        }
        ~TSignOff() { (*this)(); }
    } signOff{*this};

    TBinData levelData;
    if (!ReadReg(n90::kRegLevel, 1, levelData)) {
        FLastErrorMessage = QStringLiteral("The recording level could not be read.");
        return false;
    }
    const uint8_t level = levelData.GetByte(0) & n90::kLevelMask;
    // A level the model does not record at ends the download successfully with zero films, and the
    // destructor still signs off.
    if (!RecordsAtLevel(level))
        return true;

    TN90RingPointers ring;
    if (!ReadRingPointers(ring)) {
        FLastErrorMessage = QStringLiteral("The data memory pointers could not be read.");
        return false;
    }
    TBinData image;
    // The memory comes in chunks: when one fails (a pulled cable), the films
    // inside the chunks read before it are kept, the download still fails.
    const bool whole = RingIsEmpty(ring) || ReadRing(ring, image);
    // The line is dropped to 1200 baud before parsing, since parsing works only on the image that
    // has already been read.
    signOff();
    if (!whole)
        FLastFilmDataDownloadInterrupted = true;
    // An empty image counts as parsed. After a failed chunk the partial image is still parsed, so
    // the whole films inside it are stored.
    const bool parsed = image.Length() == 0 || ParseFilmData(level, image, RollsAccepted, RollsDownloaded, IsN90s());
    if (!whole) {
        FLastErrorMessage = QStringLiteral("The data memory could not be read.");
        return false;
    }
    if (!parsed) {
        FLastErrorMessage = QStringLiteral("The data memory holds a film that could not be read.");
        return false;
    }
    return true;
}

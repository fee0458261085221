// The network, device and text services of the utility object: thin
// forwards to model_text and model_device.
#include <cstdio>
#include <filesystem>

#include "model/device/DeviceInfo.h"
#include "model/device/DeviceSettingKeys.h"
#include "model/device/NetlinkReachability.h"
#include "model/device/NetworkStatus.h"
#include "model/device/PasswordCipher.h"
#include "model/text/LanguageConversion.h"
#include "model/text/LocaleTexts.h"
#include "model/text/StringCategory.h"
#include "model/text/TextServices.h"
#include "model/text/TimeTexts.h"
#include "model/utility/LRUitily.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/FileUtil.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/StringsTable.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UiSettingKeys.h"

namespace {

// Photo numbers from here on are uploaded photos; below are built-in faces.
constexpr int kFirstUploadedPhoto = 32000;
// Starts and ends with a slash, as does kUploadPath: photoImageURL puts the host directly before
// the path and the file name directly after it.
constexpr const char* kFacePath = "/rx/client/3.0/face/80/";
constexpr const char* kUploadPath = "/upload/uploadimg/";
// The eight bytes that open a PNG file. The escape \x89 ends at the P, which is no hex digit, and
// no byte is zero, so the view covers the whole literal.
constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";
// Names the album tries before it gives up (IMG_0001.png ... IMG_9999.png).
constexpr int kMostAlbumPictures = 9999;

// The change handler's hooks: the notification centre, this utility's
// sound-tip setting and the hooks set at start-up. The hooks are read at each
// change, so a watch made before they were set still reaches them.
class UtilityNetworkListener final : public model::NetworkStatusListener {
  public:
    // Keeps a plain reference, so the utility has to outlive the network object that shares
    // ownership of this listener.
    explicit UtilityNetworkListener(LRUitily& utility) : utility_(utility) {}
    void postNotification(const char* name, int number) override {
        platform::NotificationCenter::defaultCenter().post(name, number);
    }
    void isWWANEnd() override {
        // The local pointer keeps the hook set alive while the hook runs, even if setNetworkHooks
        // replaces it meanwhile. The utility's lock is already released here, so a hook may call
        // back into the utility. An unset hook is skipped.
        if (auto h = utility_.networkHooks(); h && h->isWWANEnd) h->isWWANEnd();
    }
    void isWWANStart() override {
        if (auto h = utility_.networkHooks(); h && h->isWWANStart) h->isWWANStart();
    }
    bool getSoundTipWhenWWAN() override { return utility_.getSoundTipWhenWWAN(); }
    void playSystemSound(int soundId) override {
        if (auto h = utility_.networkHooks(); h && h->playSystemSound) h->playSystemSound(soundId);
    }
    void OnNetWorkStatus(int type) override {
        if (auto h = utility_.networkHooks(); h && h->OnNetWorkStatus) h->OnNetWorkStatus(type);
    }

  private:
    LRUitily& utility_;
};

// Built anew from the settings at each call; nothing is cached here, so a changed setting shows in
// the next device query.
model::DeviceInfo deviceOf(const platform::Settings& settings) {
    return model::DeviceInfo(model::DeviceInfo::configFrom(settings));
}

}  // namespace

void LRUitily::setNetworkHooks(NetworkHooks hooks) {
    platform::MutexLock l(servicesMutex_);
    // Puts a new object in place instead of writing into the old one, so a listener still holding
    // the earlier pointer sees a set that does not change under it.
    networkHooks_ = std::make_shared<NetworkHooks>(std::move(hooks));
}

// Null until setNetworkHooks has run. The lock covers just the copying of the pointer.
std::shared_ptr<const LRUitily::NetworkHooks> LRUitily::networkHooks() const {
    platform::MutexLock l(servicesMutex_);
    return networkHooks_;
}

// Replaces the network object, whether or not one exists. No state is carried over from the
// earlier one, which lives on until callers that hold it let go. When this runs before the first
// use, network() never builds its own backend.
void LRUitily::useReachability(std::unique_ptr<model::ReachabilityBackend> backend,
                               platform::RunLoop& mainLoop) {
    platform::MutexLock l(servicesMutex_);
    network_ = std::make_shared<model::NetworkStatus>(
        std::move(backend), mainLoop, std::make_shared<UtilityNetworkListener>(*this));
}

void LRUitily::setCurrentPasswordSource(std::function<std::optional<std::string>()> source) {
    platform::MutexLock l(servicesMutex_);
    currentPassword_ = std::move(source);
}

// Builds the network object on first use. The lock is held throughout, so two threads arriving
// together get the same object. Callers receive a shared pointer and work on it without the lock,
// so a swap by useReachability cannot destroy the object in the middle of a call.
std::shared_ptr<model::NetworkStatus> LRUitily::network() {
    platform::MutexLock l(servicesMutex_);
    if (!network_) {
        namespace keys = model::device_settings;
        // The interface prefixes and the host are read once, when the object is built; later
        // changes to these settings do not reach it.
        auto prefixes = env_.settings->getStrings(keys::kCellularInterfaces);
        const bool loopback = model::isLoopbackHost(
            env_.settings->getString(keys::kReachabilityHost, keys::kReachabilityHostDefault));
        network_ = std::make_shared<model::NetworkStatus>(
            std::make_unique<model::NetlinkReachability>(std::move(prefixes), loopback),
            platform::RunLoop::main(), std::make_shared<UtilityNetworkListener>(*this));
    }
    return network_;
}

void LRUitily::setNetworkStatus() {
    network()->setNetworkStatus();
}

int LRUitily::examineNetWorkStatus() {
    return network()->examineNetWorkStatus();
}

bool LRUitily::startNotifier() {
    return network()->startNotifier();
}

void LRUitily::stopNotifier() {
    network()->stopNotifier();
}

// Starts the notifier and returns its result; it does not tell whether a change has taken place.
bool LRUitily::detectionReachabilityChanged() {
    return startNotifier();
}

void LRUitily::postReachabilityChangedNotification(int number) {
    network()->postReachabilityChangedNotification(number);
}

int LRUitily::networkType() {
    return network()->networkType();
}

void LRUitily::setNetworkType(int type) {
    network()->setNetworkType(type);
}

bool LRUitily::isWWANStatu() {
    return network()->isWWANStatu();
}

void LRUitily::setIsWWANStatu(bool on) {
    network()->setIsWWANStatu(on);
}

float LRUitily::deviceVersion() const {
    return deviceOf(*env_.settings).deviceVersion();
}

bool LRUitily::isAdvanceVersion() const {
    return deviceOf(*env_.settings).isAdvanceVersion();
}

std::optional<std::string> LRUitily::macaddress() const {
    return deviceOf(*env_.settings).macaddress();
}

std::string LRUitily::getDeviceIDFA() const {
    return deviceOf(*env_.settings).getDeviceIDFA();
}

std::string LRUitily::deviceIPAdress() const {
    return deviceOf(*env_.settings).deviceIPAdress();
}

// The time comes from env_.clock, here and in the next four time functions, so they follow
// whichever clock the utility was given.
std::string LRUitily::currentDate2() const {
    return model::currentDate2(*env_.clock);
}

std::string LRUitily::currentDateMonth() const {
    return model::currentDateMonth(*env_.clock);
}

std::string LRUitily::currentDate() const {
    return model::currentDate(*env_.clock);
}

std::string LRUitily::currentTime() const {
    return model::currentTime(*env_.clock);
}

std::string LRUitily::timeStringWithTimeStamp(std::string_view seconds) const {
    return model::timeStringWithTimeStamp(seconds, *env_.clock);
}

float LRUitily::deleteFraction(float value) const {
    return model::deleteFraction(value);
}

uint32_t LRUitily::encGB() const {
    return model::encGB();
}

std::string LRUitily::exchangeString(const char* bytes, uint32_t encoding) const {
    return model::exchangeString(bytes, encoding);
}

std::string LRUitily::exchangeString(const char* gbBytes) const {
    return model::exchangeString(gbBytes);
}

std::string LRUitily::exchangeC(const std::optional<std::string>& text) const {
    return model::exchangeC(text);
}

std::string LRUitily::exchangeStringHasURLCode(std::string_view bytes, uint32_t encoding) const {
    return model::exchangeStringHasURLCode(bytes, encoding);
}

std::string LRUitily::exchangeStringHasURLCode(std::string_view gbBytes) const {
    return model::exchangeStringHasURLCode(gbBytes);
}

std::string LRUitily::exchangeCWithInt(int value) const {
    return model::exchangeCWithInt(value);
}

std::string LRUitily::exchangeTenToSixteen(unsigned value) const {
    return model::exchangeTenToSixteen(value);
}

int LRUitily::exchageValue(std::string_view text) const {
    return model::exchageValue(text);
}

std::string LRUitily::exchangeIpToLongValue(std::string_view dotted) const {
    return model::exchangeIpToLongValue(dotted);
}

std::string LRUitily::exchangeLongValueToIP(uint32_t networkOrder) const {
    return model::exchangeLongValueToIP(networkOrder);
}

uint16_t LRUitily::exchangeNetValueToHostValue(uint16_t value) const {
    return model::exchangeNetValueToHostValue(value);
}

std::string LRUitily::gbToBig5(std::string_view gbBytes) const {
    return model::gbToBig5Bytes(gbBytes);
}

std::string LRUitily::big5ToGb(std::string_view big5Bytes) const {
    return model::big5ToGbBytes(big5Bytes);
}

std::string LRUitily::currentAppLocatiString(std::string_view gbBytes) const {
    return model::LocaleTexts::shared().currentAppLocatiStringFromBytes(gbBytes);
}

std::string LRUitily::loadLocalizedImageWithName(std::string_view name) const {
    return model::LocaleTexts::shared().loadLocalizedImageWithName(name);
}

bool LRUitily::isNotUserItem(int64_t userId) const {
    return model::isNotUserItem(userId);
}

// Hands the string table lookup in as a function, so the model code takes its titles from whatever
// lookup the caller passes.
std::string LRUitily::peerLevelTitle(int level) const {
    return model::peerLevelTitle(level, platform::localizedString);
}

// Number 12 gives "12.png". Number 32001 gives "7_32001.png" for user 7, and "0_32001.png" when no
// user id is known. Zero and negative numbers take the first form too.
std::string LRUitily::photoImageString(int photoNumber) const {
    if (photoNumber < kFirstUploadedPhoto) return std::to_string(photoNumber) + ".png";
    // A callback that was not set and one that returns nothing both end up as id 0 below.
    std::optional<int64_t> id =
        currentUser_.currentUserId ? currentUser_.currentUserId() : std::nullopt;
    return std::to_string(id.value_or(0)) + "_" + std::to_string(photoNumber) + ".png";
}

// Replaces the whole set: a field left unset in the new value clears the one set before.
void LRUitily::setPhotoServices(PhotoServices services) {
    platform::MutexLock l(servicesMutex_);
    photoServices_ = std::move(services);
}

std::string LRUitily::photoImageURL(int photoNumber) const {
    std::string base;
    {
        // The lock covers just the reading of the hosts. photoImageString runs after it, because
        // that calls the currentUserId callback, which may come back into the utility. Both
        // functions split at kFirstUploadedPhoto, so folder and file name always belong to the
        // same kind of photo.
        platform::MutexLock l(servicesMutex_);
        base = photoNumber < kFirstUploadedPhoto ? photoServices_.pictureHost + kFacePath
                                                 : photoServices_.uploadPictureHost + kUploadPath;
    }
    return base + photoImageString(photoNumber);
}

// An absolute setting is used as it stands; a relative one is placed under the home folder.
std::string LRUitily::photoAlbumFolder() const {
    std::string configured = env_.settings->getString(ui::settingkeys::kPhotoLibrary,
                                                      ui::settingkeys::kPhotoLibraryDefault);
    // A setting that is present but empty takes the default too. The next line needs this, as
    // front() must not be called on an empty string.
    if (configured.empty()) configured = ui::settingkeys::kPhotoLibraryDefault;
    if (configured.front() == '/') return configured;
    return env_.folders->inHome(configured);
}

// Refuses data without the PNG signature, else writes it under the first free name. Each outcome,
// a refusal included, goes to the same callback at the end.
void LRUitily::savePhotosAlbum(std::string_view pngBytes) {
    bool saved = false;
    if (!pngBytes.starts_with(kPngSignature)) {
        RC_LOGW("LRUitily::savePhotosAlbum: the picture is no PNG; nothing saved");
    } else {
        std::filesystem::path folder = photoAlbumFolder();
        std::error_code ec;
        // An existing folder is no error. The error code is not looked at; if the folder could not
        // be made, the write in the loop decides the result.
        std::filesystem::create_directories(folder, ec);
        // The first free name, so that no earlier picture is replaced.
        for (int n = 1; n <= kMostAlbumPictures && !saved; ++n) {
            char name[32];
            // Pads to four digits: 7 gives IMG_0007.png. With the closing null the longest name
            // takes 13 of the 32 bytes.
            std::snprintf(name, sizeof name, "IMG_%04d.png", n);
            std::filesystem::path file = folder / name;
            // With an error code this call does not throw. When the check itself fails it returns
            // false, and the write is tried.
            if (std::filesystem::exists(file, ec)) continue;
            saved = platform::writeFileAtomically(file.string(), pngBytes);
            // A failed write ends the search, instead of repeating the failure for up to 9999
            // names.
            if (!saved) break;
        }
        // Also reached when every name is taken, since the loop then ends without a write.
        if (!saved) RC_LOGW("LRUitily::savePhotosAlbum: could not write into %s", folder.c_str());
    }
    std::function<void(bool)> done;
    platform::RunLoop* loop = nullptr;
    {
        // Callback and loop are copied under the lock and used after it, so the lock is not held
        // while posting.
        platform::MutexLock l(servicesMutex_);
        done = photoServices_.savePhotosAlbumSuc;
        loop = photoServices_.mainLoop;
    }
    if (!loop) loop = &platform::RunLoop::main();
    // The lambda copies both values because it may run after this function has returned. The
    // callback gets true only when the file was written.
    if (done) loop->post([done, saved] { done(saved); });
}

// A relative key file is looked up in the resource folder. An empty name is returned as it is;
// joined to the folder it would name the folder itself.
std::string LRUitily::passwordKeyPath() const {
    std::string file = model::passwordKeyFile(*env_.settings);
    if (file.empty() || std::filesystem::path(file).is_absolute()) return file;
    return (std::filesystem::path(env_.folders->resources()) / file).string();
}

std::string LRUitily::getRSApass(std::string_view password) const {
    return model::getRSApass(password, passwordKeyPath());
}

std::string LRUitily::getCurrentPassRSApass() const {
    std::function<std::optional<std::string>()> source;
    {
        platform::MutexLock l(servicesMutex_);
        // Copied so that the source runs without the lock and may itself call the utility.
        source = currentPassword_;
    }
    // No source, or a source without a password, leads to an empty string being passed on.
    std::optional<std::string> password = source ? source() : std::nullopt;
    return model::getCurrentPassRSApass(password.value_or(std::string()), passwordKeyPath());
}

#include "platform/power/power_profile.h"

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusInterface>
#include <QtDBus/QDBusReply>

#include <memory>

namespace {

constexpr const char* SERVICE = "net.hadess.PowerProfiles";
constexpr const char* PATH = "/net/hadess/PowerProfiles";
constexpr const char* INTERFACE = "net.hadess.PowerProfiles";
constexpr int CALL_TIMEOUT_MS = 2000;

class SYSTEM_BUS : public POWER_PROFILE_BUS {
public:
    bool active(std::string& profile) override
    {
        std::unique_ptr<QDBusInterface> daemon = open();
        if (!daemon)
            return false;
        const QVariant value = daemon->property("ActiveProfile");
        if (!value.isValid())
            return false;
        profile = value.toString().toStdString();
        return true;
    }

    bool hold(const std::string& profile, uint32_t& cookie) override
    {
        std::unique_ptr<QDBusInterface> daemon = open();
        if (!daemon)
            return false;
        const QDBusReply<uint32_t> reply = daemon->call(QStringLiteral("HoldProfile"), QString::fromStdString(profile),
                                                        QStringLiteral("Measurement run"), QStringLiteral("varnex"));
        if (!reply.isValid())
            return false;
        cookie = reply.value();
        return true;
    }

    void release(uint32_t cookie) override
    {
        if (std::unique_ptr<QDBusInterface> daemon = open())
            daemon->call(QStringLiteral("ReleaseProfile"), cookie);
    }

private:
    static std::unique_ptr<QDBusInterface> open()
    {
        QDBusConnection bus = QDBusConnection::systemBus();
        if (!bus.isConnected())
            return nullptr;
        auto daemon = std::make_unique<QDBusInterface>(SERVICE, PATH, INTERFACE, bus);
        if (!daemon->isValid())
            return nullptr;
        daemon->setTimeout(CALL_TIMEOUT_MS);
        return daemon;
    }
};

POWER_PROFILE_BUS* installed = nullptr;

}  // namespace

POWER_PROFILE_BUS& power_profile_bus()
{
    static SYSTEM_BUS system;
    return installed ? *installed : system;
}

void set_power_profile_bus(POWER_PROFILE_BUS* bus)
{
    installed = bus;
}

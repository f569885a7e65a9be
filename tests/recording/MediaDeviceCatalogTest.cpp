/*
 * Checks the option lists offered for microphones and cameras, and how a chosen id is turned back
 * into a device. Discovery is passed in as a function, so fixed answers take the place of the
 * system's hardware. The id "default" that heads each list is also a valid choice for the lookup.
 */
#include "recording/MediaDeviceCatalog.h"

#include <gtest/gtest.h>

namespace quillorbit {
namespace {

CaptureDevice dev(const char* id, const char* name) {
    return CaptureDevice{QString::fromUtf8(id), QString::fromUtf8(name), {}};
}

// The media type is ignored, so both lists of a case come from the same devices.
MediaDeviceCatalog::Discoverer fixed(DeviceDiscovery discovery) {
    return [discovery](CaptureMediaType) { return discovery; };
}

TEST(MediaDeviceCatalogTest, OptionListsForTheSystemsDevices) {
    struct Case {
        const char* what;
        DeviceDiscovery discovery;
        QList<MediaDeviceOption> microphones;
        QList<MediaDeviceOption> cameras;
    };
    const CaptureDevice usb = dev("usb-1", "USB Mic");
    const CaptureDevice builtIn = dev("pci-2", "built-in mic");
    const CaptureDevice zeta = dev("z", "Zeta");
    // In the second case usb-1 is found twice and keeps its first name, and "built-in mic" sorts
    // before "USB Mic", which a case-sensitive order would reverse. The default device appears
    // both as the leading entry and under its own id, but only the leading entry has the flag set.
    // "Cam" and "cam" compare equal, so b stays before a.
    const Case cases[] = {
        {"no device",
         {},
         {{"default", "Default Microphone", true}},
         {{"default", "Default Camera", true}}},
        {"default listed twice, sorted without regard to case, repeats once",
         {{zeta, usb, builtIn, dev("usb-1", "USB Mic again")}, usb},
         {{"default", "Default - USB Mic", true},
          {"pci-2", "built-in mic", false},
          {"usb-1", "USB Mic (Default)", false},
          {"z", "Zeta", false}},
         {{"default", "Default - USB Mic", true},
          {"pci-2", "built-in mic", false},
          {"usb-1", "USB Mic (Default)", false},
          {"z", "Zeta", false}}},
        {"equal names keep discovery order, no default marks none",
         {{dev("b", "Cam"), dev("a", "cam")}, std::nullopt},
         {{"default", "Default Microphone", true}, {"b", "Cam", false}, {"a", "cam", false}},
         {{"default", "Default Camera", true}, {"b", "Cam", false}, {"a", "cam", false}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MediaDeviceCatalog::microphoneOptions(fixed(c.discovery)), c.microphones)
            << c.what;
        EXPECT_EQ(MediaDeviceCatalog::cameraOptions(fixed(c.discovery)), c.cameras) << c.what;
    }
}

TEST(MediaDeviceCatalogTest, ResolvesAChoiceToADevice) {
    const CaptureDevice a = dev("a", "A");
    const CaptureDevice b = dev("b", "B");
    const auto withDefault = fixed({{a, b}, a});
    const auto without = fixed({{}, std::nullopt});
    EXPECT_EQ(
        MediaDeviceCatalog::device(QStringLiteral("default"), CaptureMediaType::Audio, withDefault),
        a);
    // No choice at all means the same as "default".
    EXPECT_EQ(MediaDeviceCatalog::device(std::nullopt, CaptureMediaType::Audio, withDefault), a);
    EXPECT_EQ(MediaDeviceCatalog::device(QStringLiteral("b"), CaptureMediaType::Audio, withDefault),
              b);
    // An unplugged device falls back to the default one.
    EXPECT_EQ(
        MediaDeviceCatalog::device(QStringLiteral("gone"), CaptureMediaType::Video, withDefault),
        a);
    // Without a default device there is nothing to fall back to, so the result is empty for
    // "default" and for an unknown id alike.
    EXPECT_FALSE(
        MediaDeviceCatalog::device(QStringLiteral("default"), CaptureMediaType::Audio, without));
    EXPECT_FALSE(
        MediaDeviceCatalog::device(QStringLiteral("gone"), CaptureMediaType::Audio, without));
}

}  // namespace
}  // namespace quillorbit

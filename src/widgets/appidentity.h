#pragma once

// Who the application is: the names its settings are stored under, the vendor's web host
// shown in the title, banner and About panel, and the build's version numbers.
namespace AppIdentity {
constexpr char organisationName[] = "Velmora";
constexpr char applicationName[] = "VelmoraPatchdeck";
constexpr char vendorWebHost[] = "www.velmora.example";
constexpr int versionMajor = 8;
constexpr int versionMinor = 0;
constexpr int versionBuild = 180;
} // namespace AppIdentity

#pragma once

// The vendor utility library's update query.

extern "C" {

/**
 * Asks the update feed whether a version newer than major.minor.build of appName exists.
 *
 * The feed's location comes from the environment variable VELMORA_UPDATE_FEED: a file path,
 * a file: URL or an http(s) URL of a JSON object such as
 *   {"version": "8.1.0", "download": "https://www.velmora.example/downloads/patchdeck"}
 * Without the variable nothing is read and nothing is sent. A network fetch gives up after
 * a few seconds.
 *
 * Returns 1 when the feed names a newer version; *newestVersion (UTF-8) and *downloadUrl then
 * point at texts that the library owns and keeps until the next call; the caller frees
 * neither. Any other result means nothing is offered, and the two outputs are set to null.
 * *context is reserved and set to null. Call from one thread at a time.
 */
int vmOSGetAppVersion(const char *appName, int major, int minor, int build, char **newestVersion,
                      char **downloadUrl, void **context);
}

// The application's folders: the resource folder (the "bundle"), and below
// the application home the Documents, tmp and Library folders. The home comes
// from the setting /utility/home (tools: --home DIR; tests: a temporary
// folder of their own, handed to the classes they build).
//
// Threads: immutable after construction; the shared instance may be replaced
// only before other threads use it (start of a program or a test).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Settings;

class AppFolders {
  public:
    // home and resources as given ("~" at the start of home is $HOME); an
    // empty resources folder means the project's resources/ folder.
    AppFolders(std::string home, std::string resources = {});
    // From /utility/home and /utility/resources.
    static AppFolders fromSettings(const Settings& settings);

    // The process-wide folders: fromSettings(Settings::instance()) on first
    // use, or what useShared() installed.
    static AppFolders& shared();
    static void useShared(const AppFolders& folders);

    const std::string& home() const { return home_; }
    const std::string& resources() const { return resources_; }
    std::string documents() const { return home_ + "/Documents"; }
    std::string tmp() const { return home_ + "/tmp"; }
    std::string library() const { return home_ + "/Library"; }
    // A file below the home given by a relative path of the settings
    // ("Library/Preferences/userDefaults.json").
    std::string inHome(std::string_view relative) const;

    // Creates home, Documents, tmp and Library when missing. False on failure.
    bool create() const;

    // The path of resource name.type when it exists; nullopt otherwise, and
    // for a name or type that is not one plain component.
    std::optional<std::string> pathForResource(std::string_view name, std::string_view type) const;

    // The project's own resources/ folder (fixed at build time).
    static std::string builtInResources();

  private:
    std::string home_;
    std::string resources_;
};

}  // namespace platform

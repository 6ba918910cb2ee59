#pragma once

#include <stdlib.h>

#include <optional>
#include <string>

// Where the user's configuration goes, as the file layer's UserConfigurationEnvironment reads it.
#ifdef _WIN32
inline constexpr const char* kConfigVariable = "LOCALAPPDATA";
#else
inline constexpr const char* kConfigVariable = "XDG_CONFIG_HOME";
#endif

// Sets an environment variable for one scope (unset with nullptr), then puts the old value back.
class ScopedEnvironment {
  public:
    ScopedEnvironment(const char* name, const char* value) : name_(name) {
        if (const char* old = getenv(name)) old_ = old;
        Set(name, value);
    }
    ~ScopedEnvironment() { Set(name_, old_ ? old_->c_str() : nullptr); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    static void Set(const char* name, const char* value) {
#ifdef _WIN32
        // Windows' C library sets the environment with _putenv_s; an empty value removes the variable.
        _putenv_s(name, value ? value : "");
#else
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
#endif
    }

    const char* name_;
    std::optional<std::string> old_;
};

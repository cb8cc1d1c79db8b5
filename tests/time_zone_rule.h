// A time zone given as a rule, for as long as the object lives: the rule
// needs no zone file, so it reads the same wherever the tests run and
// however little memory a run has.
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

class time_zone_rule {
public:
    explicit time_zone_rule(const char* rule)
    {
        if (const char* zone = std::getenv("TZ")) {
            saved_ = zone;
        }
        ::setenv("TZ", rule, 1);
        ::tzset();
    }
    ~time_zone_rule()
    {
        if (saved_) {
            ::setenv("TZ", saved_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    time_zone_rule(const time_zone_rule&) = delete;
    time_zone_rule& operator=(const time_zone_rule&) = delete;

private:
    std::optional<std::string> saved_;
};

#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <optional>
#include <string>

// A locale whose C library writes and reads "2,5" (a service's LANG may be this one).
inline constexpr const char* Comma_Locale = "de_DE.UTF-8";

// Sets the C library's locale (LC_ALL) for the object's life; the one before comes back after.
class TScoped_C_Locale {
public:
    explicit TScoped_C_Locale(const char* name)
    {
        const char* old = std::setlocale(LC_ALL, nullptr);
        if (old) old_ = old;
        active_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~TScoped_C_Locale()
    {
        if (!old_.empty()) std::setlocale(LC_ALL, old_.c_str());
    }
    TScoped_C_Locale(const TScoped_C_Locale&) = delete;
    TScoped_C_Locale& operator=(const TScoped_C_Locale&) = delete;

    bool Active() const { return active_; }

private:
    std::string old_;
    bool active_ = false;
};

// Runs each test under the C locale of its parameter; skipped where that locale is not installed.
class TIn_C_Locale : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        locale_.emplace(GetParam());
        if (!locale_->Active()) GTEST_SKIP() << GetParam() << " is not installed";
    }
    void TearDown() override { locale_.reset(); }

private:
    std::optional<TScoped_C_Locale> locale_;
};

// Test-name suffixes: "C", "de_DE_UTF_8". Instantiate with
// INSTANTIATE_TEST_SUITE_P(Locale, Fixture, ::testing::Values("C", Comma_Locale), C_Locale_Name);
inline std::string C_Locale_Name(const ::testing::TestParamInfo<const char*>& info)
{
    std::string name = info.param;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

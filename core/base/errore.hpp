// The core's own errors: domain "Brevano", a code and a localised message.
#pragma once

#include <stdexcept>
#include <string>

inline constexpr const char* dominioBrevano = "Brevano";

class ErroreBrevano : public std::runtime_error {
public:
    // 1: a notebook cannot be created; 2: an agent's configuration cannot be
    // read, or the agent is not installed; 3: a folder would derive from
    // itself; 4: a folder is not inside a project with a notebook.
    ErroreBrevano(int codice, const std::string& messaggio)
        : std::runtime_error(messaggio), codice_(codice) {}
    int codice() const { return codice_; }
    const char* dominio() const { return dominioBrevano; }

private:
    int codice_;
};

#pragma once
// Sorted registries of variables and functions, looked up by upper-case
// name; a name is registered once (adding a taken name is refused). The
// global registry holds TRUE, FALSE, PI and every built-in function, and
// takes the functions the program adds at start; each table link has its own.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/expr/ExpUserDefFieldVar.h"
#include "engine/expr/ExpUserDefFunction.h"

class TExpRegistry {
public:
    // Registers the variable under each of its names. False (and nothing
    // registered) when it has no name or one of its names is taken.
    bool AddVariable(std::shared_ptr<TUserDefFieldVar> variable);
    // False when the name is empty or taken.
    bool AddFunction(std::shared_ptr<TUserDefFunction> function);

    // nullptr when not registered; name is matched upper-cased.
    std::shared_ptr<TUserDefFieldVar> FindVariable(std::string_view name) const;
    std::shared_ptr<TUserDefFunction> FindFunction(std::string_view name) const;

    const std::map<std::string, std::shared_ptr<TUserDefFieldVar>, std::less<>>& Variables() const {
        return variables_;
    }
    const std::map<std::string, std::shared_ptr<TUserDefFunction>, std::less<>>& Functions() const {
        return functions_;
    }

private:
    std::map<std::string, std::shared_ptr<TUserDefFieldVar>, std::less<>> variables_;
    std::map<std::string, std::shared_ptr<TUserDefFunction>, std::less<>> functions_;
};

// The process-wide registry, filled with the built-ins on first use. Used
// from the one thread that works with tables.
TExpRegistry& ExpGlobalRegistry();

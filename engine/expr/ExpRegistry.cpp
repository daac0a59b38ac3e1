/*
 * Holds two name-keyed maps that share ownership of their variables and functions. Lookups
 * normalise the name with ExpNormalName, while AddVariable stores the names from Names()
 * unchanged. ExpGlobalRegistry builds the shared registry on its first call, seeding TRUE, FALSE,
 * PI and the built-in function groups.
 */
#include "engine/expr/ExpRegistry.h"

#include "engine/expr/ExpFunctions.h"
#include "engine/expr/ExpNames.h"

namespace {

// A variable with a fixed value.
class TExpConstant : public TUserDefFieldVar {
public:
    TExpConstant(std::string name, TExpValue value)
        : TUserDefFieldVar(std::move(name)), value_(value) {}
    // Returns the stored value on every call, ignoring both arguments.
    TExpValue Evaluate(TExpContext&, std::string&) override { return value_; }

private:
    TExpValue value_;
};

}  // namespace

bool TExpRegistry::AddVariable(std::shared_ptr<TUserDefFieldVar> variable) {
    if (!variable) return false;
    const std::vector<std::string> names = variable->Names();
    if (names.empty()) return false;
    // All or nothing: each name is checked against the map and against the earlier names of the
    // list before any is inserted, so one clash leaves the registry unchanged.
    for (size_t i = 0; i < names.size(); ++i) {
        if (variables_.count(names[i]) != 0) return false;
        for (size_t j = 0; j < i; ++j)
            if (names[j] == names[i]) return false;
    }
    for (const std::string& name : names) variables_.emplace(name, variable);
    return true;
}

bool TExpRegistry::AddFunction(std::shared_ptr<TUserDefFunction> function) {
    if (!function) return false;
    std::string name = ExpNormalName(function->Name());
    if (name.empty()) return false;
    // emplace keeps an existing entry, so a duplicate normalised name yields false.
    return functions_.emplace(std::move(name), std::move(function)).second;
}

std::shared_ptr<TUserDefFieldVar> TExpRegistry::FindVariable(std::string_view name) const {
    const auto it = variables_.find(ExpNormalName(name));
    return it == variables_.end() ? nullptr : it->second;
}

std::shared_ptr<TUserDefFunction> TExpRegistry::FindFunction(std::string_view name) const {
    const auto it = functions_.find(ExpNormalName(name));
    return it == functions_.end() ? nullptr : it->second;
}

TExpRegistry& ExpGlobalRegistry() {
    // Static initialisation runs the lambda once, even with concurrent first callers; the registry
    // is never deleted.
    static TExpRegistry* const registry = [] {
        auto* r = new TExpRegistry;
        r->AddVariable(std::make_shared<TExpConstant>("TRUE", TExpValue::Boolean(true)));
        r->AddVariable(std::make_shared<TExpConstant>("FALSE", TExpValue::Boolean(false)));
        r->AddVariable(
            std::make_shared<TExpConstant>("PI", TExpValue::Numeric(3.1415926535897932385)));
        ExpAddMathFunctions(*r);
        ExpAddTextFunctions(*r);
        ExpAddConvertFunctions(*r);
        ExpAddBinaryFunctions(*r);
        ExpAddLogicFunctions(*r);
        return r;
    }();
    return *registry;
}

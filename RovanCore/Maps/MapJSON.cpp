// Strict JSON: value model, parser, writers and typed reader (being built).
#include "RovanCore/Maps/MapJSON.hpp"

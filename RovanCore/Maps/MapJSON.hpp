// Strict JSON: value model, parser, writers and typed reader (being built).
#pragma once
namespace rovancore {}

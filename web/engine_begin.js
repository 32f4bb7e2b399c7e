// SPDX-License-Identifier: MIT
// The engine's code runs in a scope of its own, on the page's Module, so
// that a new run of the game can run it again in the same page: its
// top-level classes would otherwise be declared twice.
(function (Module) {

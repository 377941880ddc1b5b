#pragma once
// The pieces of the configuration folder the start-up cannot do without.

// Checks, before any window, the configuration folder, the main alias of aliases.ini, the company
// file and the folder of local tables; throws Exception naming the file and the key of the first
// piece missing or unreadable.
void PVerificarConfiguracion();

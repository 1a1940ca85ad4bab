#pragma once

// Sends every Qt message to the host's log too, and keeps off the terminal the offscreen
// platform's note that it passes no size hints on, which reads like an error and is none.
// Call before the application object is made, once the data folder is set.
void InstallHostMessageHandler();

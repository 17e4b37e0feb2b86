// Placeholder until the display server lands.

// Placeholder until the kernel kit lands.

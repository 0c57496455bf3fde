// Keeps the server library non-empty until the server lands.

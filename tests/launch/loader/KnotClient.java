package net.fabricmc.loader.impl.launch.knot;

import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;

// Stands in for a Fabric loader's entry point in tests: it notes that it was
// started (in the working directory, the game directory) and hands over to
// the game's own main class, as the real loader does.
public final class KnotClient {
    public static void main(String[] args) throws Exception {
        Files.write(Paths.get("loader-started.txt"), "KnotClient".getBytes(StandardCharsets.UTF_8));
        Class.forName("net.minecraft.client.main.Main").getMethod("main", String[].class).invoke(null, (Object) args);
    }
}

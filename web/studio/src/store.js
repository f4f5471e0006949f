// The workspace kept in IndexedDB, so that a reload, a closed tab or a crash brings it back.
// Every page opened from file:// shares one origin in Chromium, so the database has a name of
// the studio's own. One record holds the whole workspace: it is small (a picture is at most
// 3,072 levels) and written whole, so a half-written workspace is never read back.

export const DB_NAME = 'vexa-studio-workspace';
const STORE = 'workspace';
const KEY = 'current';

function request(req) {
  return new Promise((resolve, reject) => {
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
  });
}

export function openStore() {
  return new Promise((resolve, reject) => {
    let req;
    try {
      req = indexedDB.open(DB_NAME, 1);
    } catch (e) {
      reject(e);
      return;
    }
    req.onupgradeneeded = () => req.result.createObjectStore(STORE);
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
    req.onblocked = () => reject(new Error('the studio is open in another tab with an older store'));
  });
}

export async function loadWorkspace(db) {
  const tx = db.transaction(STORE, 'readonly');
  return (await request(tx.objectStore(STORE).get(KEY))) ?? null;
}

export function saveWorkspace(db, record) {
  return new Promise((resolve, reject) => {
    const tx = db.transaction(STORE, 'readwrite');
    tx.objectStore(STORE).put(record, KEY);
    tx.oncomplete = () => resolve();
    tx.onerror = () => reject(tx.error);
    tx.onabort = () => reject(tx.error ?? new Error('the write was abandoned'));
  });
}

// What the page says when the store fails: the browser's own reason, in words a user follows.
export function storeProblem(error) {
  const name = error?.name ?? '';
  if (name === 'QuotaExceededError') return 'The browser\'s storage is full: the workspace is not kept. Save it as a zip.';
  if (name === 'SecurityError' || name === 'InvalidStateError') return 'The browser refuses storage to this page: the workspace is not kept. Save it as a zip.';
  return `The workspace could not be kept (${error?.message || name || 'unknown error'}). Save it as a zip.`;
}
